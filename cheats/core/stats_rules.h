#pragma once
// The stats panel's arithmetic: the ten rows, what Get makes of a movie variable, what Set
// sends, the box's text rule and the Ctrl jump of the up-downs.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace cheats {

// How Get turns the variable's text into a position.
enum class StatRead {
    Integer,  // the text as a decimal integer
    Halves,   // the number times 2, truncated
    Tenths,   // the number times 10, truncated
};

// What Set does with the position.
enum class StatWrite {
    HeartContainers,  // Stats(2, pos + _root.ups.15 - _root.mhp)
    CallInteger,      // Stats(k, pos)
    CallHalves,       // Stats(k, pos x 0.5)
    CallTenths,       // Stats(k, pos x 0.1)
    VariableHalves,   // variable := pos x 0.5
    VariableInteger,  // variable := pos
};

struct StatRow {
    const char* Caption;
    const char* Edit;    // the box
    const char* UpDown;  // its up-down
    int Tag;             // the box's Tag, naming its up-down
    int Min;
    int Max;
    int ChallengeStat;  // index of the stat in a challenge
    const char* GetButton;
    const char* SetButton;
    const char* Variable;  // what Get reads
    StatRead Read;
    StatWrite Write;
    int StatsKind;  // k of Stats(k, v); 0 when Set writes a variable
};

// The rows in screen order, top to bottom.
extern const std::array<StatRow, 10> kStatRows;

// The row whose box carries the Tag; null for any other Tag.
const StatRow* StatRowByTag(int tag);

// Get: the position for the variable's text, brought into the row's range. Raises
// quorvane::EConvertError for a text that is not a number (or, for an integer row, not an
// integer, such as 2.5).
int StatPositionFromText(const StatRow& row, std::string_view text);

// The movie call Stats(k, v): v is the value's number text.
std::string StatsCallText(int k, std::string_view valueText);

// What Set sends for a position: a call (Path empty) or a variable and its value.
struct StatSet {
    std::string Call;
    std::string Path;
    std::string Value;
};
// readVariable reads a movie variable's text; heart containers read _root.mhp, then
// _root.ups.15, both as integers (a failure raises and nothing is to be sent).
StatSet StatSetFor(const StatRow& row, int position,
                   const std::function<std::string(const std::string&)>& readVariable);

// The box's change rule: the text that replaces text, or none when it stands. "-" stands (a
// negative number is being typed); a decimal integer beyond the range becomes the nearer
// bound; anything else becomes "0".
std::optional<std::string> StatBoxReplacement(std::string_view text, int min, int max);

// While false the Ctrl jump is not applied, so the jump's own change and the middle-click reset
// pass through. True at start.
extern bool StatJumpGuard;

enum class StatDirection { None, Up, Down };

// The changing check, run before every change of an up-down's position. Returns whether the
// change may go ahead. With Ctrl down and the guard set, the change is refused and, with the
// guard cleared, the position is set to the maximum (up) or minimum (down) through setPosition.
bool StatChanging(StatDirection direction, int min, int max, bool ctrlDown,
                  const std::function<void(int)>& setPosition);

// Middle click on an up-down: position 0, past the Ctrl jump.
void StatMiddleClick(const std::function<void(int)>& setPosition);

}  // namespace cheats
