#pragma once
// Every window of the host, once: its class, how the program makes it and how a user opens
// it. The window, layout, key and placement tests and the black-box dialog tests read their
// windows from here; a completeness test clicks every menu item and fails on a window this
// table does not list. Toolkit-free, so the black-box tests can read it too.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// How the program makes the window.
enum class Made {
    PerUse,   // made for one showing and freed after it
    AtStart,  // made once at start (or at first use) and shown again each time
};

// How it is shown.
enum class Showing { Modal, Modeless };

// Where it opens.
enum class Opens {
    CentredOnMain,  // centred on the main window, wherever that stands
    Elsewhere,      // its own place (not checked by the placement test)
};

struct WindowRow {
    const char* className;  // the object and class name: what `window` and `shown dialog` name
    const char* name;       // the tests' name for it
    Made made;
    Showing showing;
    Opens opens;
    // The main menu items whose click opens it at frame 1 (first the one the tests use);
    // empty when only another window opens it, as `from` says.
    std::vector<const char*> menuItems;
    const char* from = "";  // the window and control that open it otherwise
};

extern const std::vector<WindowRow> kWindows;

// A row in a parameterised test's messages: its name.
void PrintTo(const WindowRow& row, std::ostream* os);

// The row of a class name, or null.
const WindowRow* FindWindow(std::string_view className);
// The row of a class name or test name; throws std::out_of_range for a name no row has.
const WindowRow& WindowByClass(std::string_view className);
const WindowRow& WindowByName(std::string_view name);

// What the host tells the peer when it shows the modal window: "dialog TForm3".
std::string ShownDialog(std::string_view name);
// The menu item the tests click to open the window of this name.
std::string OpeningItem(std::string_view name);

}  // namespace test_support
