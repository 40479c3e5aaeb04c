/*
 * Holds the table of the host's windows and the lookups the tests use on it. Each row gives a
 * window's class name and test name, how the program makes and shows it, where it opens, and which
 * menu items or other controls open it. Every lookup walks kWindows from the top, so the first
 * matching row wins. FindWindow reports a miss as null. WindowByClass and WindowByName throw
 * std::out_of_range through the shared Find. ShownDialog and OpeningItem are built on
 * WindowByName.
 */
#include "tests/support/window_table.h"

#include <stdexcept>

namespace test_support {

using enum Made;
using enum Showing;
using enum Opens;

// OpenChallenge1 appears in both TForm19's and TForm20's menu items, because that one click shows
// both windows in turn. OpeningItem only ever returns a row's first item, so the order inside each
// menu list decides which item a test clicks.
const std::vector<WindowRow> kWindows = {
    {"TForm2", "StartupItems", AtStart, Modal, CentredOnMain, {"EditStartingItems1"}},
    {"TForm3", "AddItem", PerUse, Modal, CentredOnMain, {"GiveItem1"}, "TForm16 Button2"},
    {"TForm4", "AddTrinket", PerUse, Modal, CentredOnMain, {"GiveTrinket1"}},
    // Beside the main window or below its menu: its own placement test.
    {"TForm5", "Cheats", AtStart, Modeless, Elsewhere, {"EditCheats1"}},
    {"TForm6", "About", PerUse, Modal, CentredOnMain, {"About1"}},
    {"TForm7", "SetSeed", AtStart, Modal, CentredOnMain, {"EditSeed1"}},
    {"TForm9", "GifProgress", PerUse, Modeless, Elsewhere, {}, "the end of a GIF recording"},
    {"TForm10", "GifSettings", AtStart, Modal, Elsewhere, {"SetInterval1"}},
    {"TForm11", "Teleport", PerUse, Modal, Elsewhere, {"eleporttoRoom1"}},
    {"TForm12", "FloorNr", PerUse, Modal, Elsewhere, {"eleporttoFloor1"}},
    {"TForm13", "Stats", PerUse, Modal, Elsewhere, {"ShowStats1"}},
    {"TForm14", "EditValue", PerUse, Modal, CentredOnMain, {}, "TForm5 TreeView1 double click"},
    {"TForm15", "VarDebug", AtStart, Modeless, Elsewhere, {"Debug1"}},
    {"TForm16", "PoolEditor", PerUse, Modal, Elsewhere, {"PoolEditor1"}},
    {"TForm17",
     "Amount",
     PerUse,
     Modal,
     CentredOnMain,
     {"RandomStartingItems1"},
     "TForm16 Button3"},
    {"TForm18", "EditUps", PerUse, Modal, Elsewhere, {"EditUps1"}},
    {"TForm19",
     "Challenge",
     PerUse,
     Modal,
     Elsewhere,
     {"ShowInfo1", "OpenChallenge1", "SaveChallenge1"}},
    // After Open Challenge's TForm19 is taken with OK.
    {"TForm20", "ChallengeNotice", PerUse, Modal, Elsewhere, {"OpenChallenge1"}},
    {"TForm21", "FloorEditor", PerUse, Modal, Elsewhere, {"FloorEditor1"}},
    {"TForm22", "BossList", AtStart, Modal, Elsewhere, {}, "TForm21 Button1"},
    {"TForm23", "Spawn", AtStart, Modeless, CentredOnMain, {"CreateObjects1"}},
};

// gtest calls this overload when it prints a parameter, so failure messages show "AddItem" rather
// than the raw bytes of the struct.
void PrintTo(const WindowRow& row, std::ostream* os) { *os << row.name; }

namespace {

// field is a pointer to one of the row's const char* members, so one loop serves both the class
// column and the name column. The == compares contents, through string_view, not pointers.
const WindowRow& Find(std::string_view what, const char* WindowRow::*field) {
    for (const WindowRow& row : kWindows)
        if (row.*field == what) return row;
    // The exception text carries the name that was looked up, so a misspelt name in a test is
    // obvious from the failure alone.
    throw std::out_of_range("no window " + std::string(what) + " in the table of windows");
}

}  // namespace

// Unlike WindowByClass, a class with no row is not an error here, so a caller can ask whether a
// class is listed without catching an exception.
const WindowRow* FindWindow(std::string_view className) {
    for (const WindowRow& row : kWindows)
        if (row.className == className) return &row;
    return nullptr;
}

const WindowRow& WindowByClass(std::string_view className) {
    return Find(className, &WindowRow::className);
}

const WindowRow& WindowByName(std::string_view name) { return Find(name, &WindowRow::name); }

// For example, "AddItem" finds TForm3 and gives "dialog TForm3". An unknown name throws through
// WindowByName.
std::string ShownDialog(std::string_view name) {
    return std::string("dialog ") + WindowByName(name).className;
}

// Rows opened only from another window have an empty list and throw here: GifProgress, EditValue
// and BossList. For "Challenge" the result is "ShowInfo1", the first of its three items.
std::string OpeningItem(std::string_view name) {
    const WindowRow& row = WindowByName(name);
    if (row.menuItems.empty())
        throw std::out_of_range(std::string(name) + " is opened by no menu item");
    return row.menuItems.front();
}

}  // namespace test_support
