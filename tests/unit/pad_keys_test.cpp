// The pad's key table: every row at, just below and just above its threshold, and the
// vibration a hit asks for.

#include "pad/core/pad_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pad::PadKey;
using pad::PadKeys;
using pad::PadState;

// One row of the button table: the bit a button sets in PadState::buttons and the key code PadKeys
// is expected to report for it. label only names the test instance.
struct ButtonRow {
    const char* label;
    std::uint16_t bit;
    int vk;
};
class ButtonKeys : public ::testing::TestWithParam<ButtonRow> {};

// Buttons repeat. A bit still set in now gives another key-down on every call, whatever else
// changed, and the key-up comes only on the call where the bit clears.
TEST_P(ButtonKeys, DownWhileHeldUpOnceOnRelease) {
    PadState none, held;
    held.buttons = GetParam().bit;
    const int vk = GetParam().vk;
    EXPECT_EQ(PadKeys(held, none), (std::vector<PadKey>{{vk, true}}));
    // Held through another change: the key-down again.
    PadState heldMoved = held;
    // 5 is far below the trigger threshold of 30, so this change adds no trigger key and the only
    // output is the held button's key.
    heldMoved.rightTrigger = 5;
    EXPECT_EQ(PadKeys(heldMoved, held), (std::vector<PadKey>{{vk, true}}));
    EXPECT_EQ(PadKeys(none, held), (std::vector<PadKey>{{vk, false}}));
    EXPECT_TRUE(PadKeys(none, none).empty());
}

// Each of the twelve rows uses a distinct bit. Several of their key codes recur in the axis table
// below, and the ordering test relies on that.
INSTANTIATE_TEST_SUITE_P(
    Table, ButtonKeys,
    ::testing::Values(ButtonRow{"A", 0x1000, 40}, ButtonRow{"B", 0x2000, 39},
                      ButtonRow{"X", 0x4000, 37}, ButtonRow{"Y", 0x8000, 38},
                      ButtonRow{"DpadLeft", 0x0004, 65}, ButtonRow{"DpadRight", 0x0008, 68},
                      ButtonRow{"DpadUp", 0x0001, 87}, ButtonRow{"DpadDown", 0x0002, 83},
                      ButtonRow{"Back", 0x0020, 32}, ButtonRow{"Start", 0x0010, 80},
                      ButtonRow{"LeftShoulder", 0x0100, 69},
                      ButtonRow{"RightShoulder", 0x0200, 81}),
    [](const auto& info) { return std::string(info.param.label); });

// One direction of a trigger or stick. set writes a raw value into the field, and sign turns
// distances from centre into that field's value.
struct AxisRow {
    const char* label;
    void (*set)(PadState&, int);
    int threshold;
    int sign;  // the direction beyond the threshold
    int vk;
};
class AxisKeys : public ::testing::TestWithParam<AxisRow> {
  protected:
    // from and to are distances along the row's direction. For LeftStickLeft (sign -1), Move(0, t
    // + 1) moves leftX from 0 to -17850.
    std::vector<PadKey> Move(int from, int to) const {
        PadState last, now;
        GetParam().set(last, from * GetParam().sign);
        GetParam().set(now, to * GetParam().sign);
        return PadKeys(now, last);
    }
};

TEST_P(AxisKeys, ThresholdsAreStrict) {
    const int t = GetParam().threshold;
    const std::vector<PadKey> down{{GetParam().vk, true}}, up{{GetParam().vk, false}}, none;
    // Into the range: only beyond the threshold, from inside it.
    EXPECT_EQ(Move(0, t + 1), down);
    // A value exactly on the threshold is not beyond it.
    EXPECT_EQ(Move(0, t), none);
    EXPECT_EQ(Move(0, t - 1), none);
    EXPECT_EQ(Move(t - 1, t + 1), down);
    EXPECT_EQ(Move(t, t + 1), none);  // the last value was on the threshold, not inside
    // Out of it: only back inside, from beyond.
    EXPECT_EQ(Move(t + 1, 0), up);
    EXPECT_EQ(Move(t + 1, t - 1), up);
    EXPECT_EQ(Move(t + 1, t), none);
    // Together with the t to t + 1 case above, a value resting exactly on t is dead: stopping
    // there on the way out sends no key-down, and stopping there on the way back sends no key-up.
    EXPECT_EQ(Move(t, 0), none);
    // Staying beyond sends nothing more.
    EXPECT_EQ(Move(t + 1, t + 2), none);
}

// The casts keep each value in its field's type. Every row's t + 2 fits, e.g. 18691 for int16_t
// and 32 for the triggers' uint8_t.
void LeftTrigger(PadState& s, int v) { s.leftTrigger = static_cast<std::uint8_t>(v); }
void RightTrigger(PadState& s, int v) { s.rightTrigger = static_cast<std::uint8_t>(v); }
void LeftX(PadState& s, int v) { s.leftX = static_cast<std::int16_t>(v); }
void LeftY(PadState& s, int v) { s.leftY = static_cast<std::int16_t>(v); }
void RightX(PadState& s, int v) { s.rightX = static_cast<std::int16_t>(v); }
void RightY(PadState& s, int v) { s.rightY = static_cast<std::int16_t>(v); }

// Both triggers share Back's key 32, the left stick's four directions share the d-pad's codes, and
// the right stick's share the four face buttons' codes. That overlap is what the next two tests
// exercise.
INSTANTIATE_TEST_SUITE_P(Table, AxisKeys,
                         ::testing::Values(AxisRow{"LeftTrigger", LeftTrigger, 30, 1, 32},
                                           AxisRow{"RightTrigger", RightTrigger, 30, 1, 32},
                                           AxisRow{"LeftStickRight", LeftX, 17849, 1, 68},
                                           AxisRow{"LeftStickLeft", LeftX, 17849, -1, 65},
                                           AxisRow{"LeftStickUp", LeftY, 17849, 1, 87},
                                           AxisRow{"LeftStickDown", LeftY, 17849, -1, 83},
                                           AxisRow{"RightStickRight", RightX, 18689, 1, 39},
                                           AxisRow{"RightStickLeft", RightX, 18689, -1, 37},
                                           AxisRow{"RightStickUp", RightY, 18689, 1, 38},
                                           AxisRow{"RightStickDown", RightY, 18689, -1, 40}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(PadKeysTable, BothTriggersCrossingSendOneSpace) {
    PadState last, now;
    // 29 is inside and 31 beyond the threshold of 30, so both triggers cross in the same call yet
    // yield a single key.
    last.leftTrigger = last.rightTrigger = 29;
    now.leftTrigger = now.rightTrigger = 31;
    EXPECT_EQ(PadKeys(now, last), (std::vector<PadKey>{{32, true}}));
    EXPECT_EQ(PadKeys(last, now), (std::vector<PadKey>{{32, false}}));
}

TEST(PadKeysTable, KeysComeInTheTablesOrder) {
    PadState last, now;
    now.buttons = 0x1000 | 0x0001;  // A, then d-pad up
    now.leftY = 20000;              // then the left stick up
    now.rightX = -20000;            // then the right stick left
    EXPECT_EQ(PadKeys(now, last),
              (std::vector<PadKey>{{40, true}, {87, true}, {87, true}, {37, true}}));
    // A shared key is released by one input while the other still holds it.
    PadState released = now;
    released.buttons = 0x1000;
    // The sticks stay put, so their 87 and 37 are not sent again because axes report only
    // crossings, while held A repeats. D-pad up's release still sends 87 up although the left
    // stick is beyond its threshold.
    EXPECT_EQ(PadKeys(released, now), (std::vector<PadKey>{{40, true}, {87, false}}));
}

struct HurtCase {
    const char* label;
    double x;
    std::uint16_t left;
    int ticks;
};
class Hurt : public ::testing::TestWithParam<HurtCase> {};
// The right motor is expected to be 50000 for every strength in the table, while only left and
// ticks vary.
TEST_P(Hurt, MotorsAndDuration) {
    const pad::Vibration v = pad::HurtVibration(GetParam().x);
    EXPECT_EQ(v.left, GetParam().left);
    EXPECT_EQ(v.right, 50000);
    EXPECT_EQ(v.ticks, GetParam().ticks);
}
// The rows bracket two cut points. left rises to 55000 from 0.9 (0.89 stays 30000), and ticks is
// 25 only above 0.6, with 0.6 itself giving 10.
INSTANTIATE_TEST_SUITE_P(Strengths, Hurt,
                         ::testing::Values(HurtCase{"Strong", 0.9, 55000, 25},
                                           HurtCase{"JustBelowStrong", 0.89, 30000, 25},
                                           HurtCase{"JustAboveLong", 0.61, 30000, 25},
                                           HurtCase{"OnLong", 0.6, 30000, 10},
                                           HurtCase{"Zero", 0, 30000, 10}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
