/*
 * Implements the stats panel's rules as plain functions over kStatRows, so the window only wires
 * controls to them. Get parses a variable's text by the row's Read kind and clamps it into the
 * row's range. Set builds either a Stats call or a variable assignment by the row's Write kind.
 * The Ctrl jump and the middle-click reset share the global StatJumpGuard, so the position changes
 * they make themselves are not caught as jumps again.
 */
#include "cheats/core/stats_rules.h"

#include <algorithm>
#include <cmath>

#include "base/movie_bridge.h"
#include "base/profile_file.h"
#include "platform/win/text_excerpt.h"

namespace cheats {

using quorvane::EConvertError;

const std::array<StatRow, 10> kStatRows = {{
    {"Heart Containers:", "Edit1", "UpDown1", 1, 0, 100, 0, "Button1", "Button2", "_root.mhp",
     StatRead::Integer, StatWrite::HeartContainers, 2},
    {"Hearts (1/2):", "Edit2", "UpDown2", 2, 0, 100, 1, "Button3", "Button4", "_root.a.player.hp",
     StatRead::Halves, StatWrite::VariableHalves, 0},
    {"Spirit Hearts (1/2):", "Edit3", "UpDown3", 3, 0, 100, 2, "Button5", "Button6", "_root.armor",
     StatRead::Halves, StatWrite::CallHalves, 1},
    {"Luck:", "Edit4", "UpDown4", 4, -100, 100, 3, "Button7", "Button8", "_root.luck",
     StatRead::Integer, StatWrite::CallInteger, 3},
    {"Tears (1/10):", "Edit5", "UpDown5", 5, -1000, 1000, 4, "Button9", "Button10",
     "_root.a.ups.32", StatRead::Tenths, StatWrite::CallTenths, 4},
    {"Range (1/10):", "Edit10", "UpDown9", 6, -10000, 10000, 8, "Button20", "Button21",
     "_root.a.ups.31", StatRead::Tenths, StatWrite::CallTenths, 5},
    {"Speed (1/10):", "Edit11", "UpDown10", 7, -10000, 10000, 9, "Button23", "Button22",
     "_root.a.ups.27", StatRead::Tenths, StatWrite::CallTenths, 6},
    {"Coins:", "Edit6", "UpDown6", 8, 0, 99, 5, "Button15", "Button14", "_root.coins",
     StatRead::Integer, StatWrite::VariableInteger, 0},
    {"Bombs:", "Edit7", "UpDown7", 9, 0, 99, 6, "Button17", "Button16", "_root.bombs",
     StatRead::Integer, StatWrite::VariableInteger, 0},
    {"Keys:", "Edit8", "UpDown8", 10, 0, 99, 7, "Button19", "Button18", "_root.keys",
     StatRead::Integer, StatWrite::VariableInteger, 0},
}};

bool StatJumpGuard = true;

namespace {

// The platform's integer conversion, with its error.
int ReadInteger(std::string_view text) {
    if (const auto v = quorvane::ParseInteger(text)) return *v;
    throw EConvertError("'" + win::Excerpt(text) + "' is not a valid integer value");
}

// Truncates toward zero: a Tenths reading of -12.34 gives -123.4, then -123, and a Halves reading
// of 3.7 gives 7.
int Clamp(double v, const StatRow& row) {
    // Clamping before the cast keeps a huge reading from overflowing the integer.
    return static_cast<int>(std::clamp(std::trunc(v), double(row.Min), double(row.Max)));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Restores the guard however the nested position change ends.
class GuardOff {
  public:
    // The destructor sets the guard to true rather than to its earlier value, and it also runs
    // when setPosition throws.
    GuardOff() { StatJumpGuard = false; }
    ~GuardOff() { StatJumpGuard = true; }
    GuardOff(const GuardOff&) = delete;
    GuardOff& operator=(const GuardOff&) = delete;
};

}  // namespace

const StatRow* StatRowByTag(int tag) {
    for (const StatRow& row : kStatRows)
        if (row.Tag == tag) return &row;
    return nullptr;
}

int StatPositionFromText(const StatRow& row, std::string_view text) {
    switch (row.Read) {
        case StatRead::Integer:
            // An integer row rejects a fraction such as 2.5 through ReadInteger, and Luck's 150
            // comes back as 100.
            return Clamp(ReadInteger(text), row);
        case StatRead::Halves:
            return Clamp(quorvane::ParseFloat(text) * 2, row);
        case StatRead::Tenths:
            return Clamp(quorvane::ParseFloat(text) * 10, row);
    }
    return 0;
}

std::string StatsCallText(int k, std::string_view valueText) {
    std::string v = "<number>";
    v += valueText;
    v += "</number>";
    // For k = 3 and text 5, the second argument is <number>5</number>, with k passed as a number
    // value.
    return quorvane::CallText("externalCallBackStats", {quorvane::NumberValue(k), v});
}

StatSet StatSetFor(const StatRow& row, int position,
                   const std::function<std::string(const std::string&)>& readVariable) {
    switch (row.Write) {
        case StatWrite::HeartContainers: {
            // Sends the change in containers, pos + ups - mhp, computed in long long: position 6
            // with mhp 4 and ups 2 sends 4. mhp is read first, and a failed read throws before
            // anything is returned.
            const long long mhp = ReadInteger(readVariable("_root.mhp"));
            const long long ups = ReadInteger(readVariable("_root.ups.15"));
            return {StatsCallText(row.StatsKind, quorvane::FormatInt(position + ups - mhp)), "",
                    ""};
        }
        case StatWrite::CallInteger:
            return {StatsCallText(row.StatsKind, quorvane::FormatInt(position)), "", ""};
        case StatWrite::CallHalves:
            return {StatsCallText(row.StatsKind, quorvane::FormatFloat(position * 0.5)), "", ""};
        case StatWrite::CallTenths:
            return {StatsCallText(row.StatsKind, quorvane::FormatFloat(position * 0.1)), "", ""};
        case StatWrite::VariableHalves:
            // Variable rows leave Call empty and put the half-step value in Value, so position 7
            // writes 3.5.
            return {"", row.Variable, quorvane::FormatFloat(position * 0.5)};
        case StatWrite::VariableInteger:
            return {"", row.Variable, quorvane::FormatInt(position)};
    }
    return {};
}

std::optional<std::string> StatBoxReplacement(std::string_view text, int min, int max) {
    if (text == "-") return std::nullopt;  // judged as -0
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // A bare sign, the empty text or any non-digit text such as 1a gives "0".
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), IsDigit)) return "0";
    // Any length of digits is a number; past 12 digits it lies beyond every range.
    long long v = 0;
    for (const char c : digits) {
        v = v * 10 + (c - '0');
        // Stopping just past 10^12 keeps the sum from overflowing, and the value is then beyond
        // any int bound, so it is replaced by the nearer one.
        if (v > 1000000000000LL) break;
    }
    if (negative) v = -v;
    // On the Coins row, 150 becomes 99 and -5 becomes 0.
    if (v > max) return quorvane::FormatInt(max);
    if (v < min) return quorvane::FormatInt(min);
    return std::nullopt;
}

bool StatChanging(StatDirection direction, int min, int max, bool ctrlDown,
                  const std::function<void(int)>& setPosition) {
    // A cleared guard means the change comes from a jump or reset already under way, so it passes.
    if (!ctrlDown || !StatJumpGuard) return true;
    // setPosition runs this check again, and with the guard cleared that inner change goes through
    // instead of jumping again.
    GuardOff off;
    if (direction == StatDirection::Up) setPosition(max);
    if (direction == StatDirection::Down) setPosition(min);
    // The original step is refused, even for None, where no position is set.
    return false;
}

void StatMiddleClick(const std::function<void(int)>& setPosition) {
    // Clearing the guard keeps a held Ctrl from turning the reset into a jump.
    GuardOff off;
    setPosition(0);
}

}  // namespace cheats
