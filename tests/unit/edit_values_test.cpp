// Editable values into the switch-on bytes: the byte order of every type code, and targets that
// would reach outside the bytes.

#include "cheats/core/edit_values.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace cheats;

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

struct EncodeCase {
    double value;
    std::int32_t type;
    ByteString bytes;
};

TEST(EncodeEditValue, ByteOrderOfEveryTypeCode) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const EncodeCase cases[] = {
        // Double: high 32-bit half first, each half little-endian.
        {1, kEditDouble, {0x00, 0x00, 0xF0, 0x3F, 0x00, 0x00, 0x00, 0x00}},
        {0.1, kEditDouble, {0x99, 0x99, 0xB9, 0x3F, 0x9A, 0x99, 0x99, 0x99}},
        {-2, kEditDouble, {0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00}},
        // Float: single precision, little-endian.
        {1, kEditFloat, {0x00, 0x00, 0x80, 0x3F}},
        {0.1, kEditFloat, {0xCD, 0xCC, 0xCC, 0x3D}},
        {-2.5, kEditFloat, {0x00, 0x00, 0x20, 0xC0}},
        // SI32: truncated toward zero, two's complement.
        {1.5, kEditSI32, {0x01, 0x00, 0x00, 0x00}},
        {-1.5, kEditSI32, {0xFF, 0xFF, 0xFF, 0xFF}},
        {-2.9, kEditSI32, {0xFE, 0xFF, 0xFF, 0xFF}},
        {305419896, kEditSI32, {0x78, 0x56, 0x34, 0x12}},
        // Beyond 32 bits the integer saturates.
        {1e10, kEditSI32, {0xFF, 0xFF, 0xFF, 0x7F}},
        {-1e10, kEditSI32, {0x00, 0x00, 0x00, 0x80}},
        // UI8 and UI16: the low bits of the 32-bit integer.
        {300, kEditUI8, {0x2C}},
        {-1, kEditUI8, {0xFF}},
        {255.99, kEditUI8, {0xFF}},
        {70000, kEditUI16, {0x70, 0x11}},
        {-1, kEditUI16, {0xFF, 0xFF}},
        {1e10, kEditUI16, {0xFF, 0xFF}},
        // Codes without an encoding write nothing; nor does a NaN integer.
        {1, 2, {}},
        {1, 3, {}},
        {1, 4, {}},
        {1, 8, {}},
        {1, -1, {}},
        {nan, kEditSI32, {}},
        {nan, kEditUI8, {}},
    };
    for (const EncodeCase& c : cases)
        EXPECT_THAT(EncodeEditValue(c.value, c.type), ElementsAreArray(c.bytes))
            << c.value << " as type " << c.type;
}

// A cheat with two switch-on byte strings, and the bytes it started with.
class WriteEditValueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        cheat_.Search = {ByteString(10, 0x11), ByteString(3, 0x22)};
        cheat_.Enabled = {ByteString(10, 0xAA), ByteString(3, 0xBB)};
        cheat_.Disabled = {ByteString(10, 0x33), ByteString(3, 0x44)};
        cheat_.Found = {nullptr, nullptr};
        before_ = cheat_;
    }
    EDITCT Edit(double value, std::vector<TARGETCT> targets) {
        EDITCT e;
        e.Title = "Value";
        e.Default = 0;
        e.Value = value;
        e.Targets = std::move(targets);
        return e;
    }

    CHEAT cheat_;
    CHEAT before_;
};

TEST_F(WriteEditValueTest, WritesAtEveryTargetInOrder) {
    // The last target overlaps the first: targets are written in order, so it wins.
    WriteEditValue(cheat_, Edit(1, {{0, 0, kEditSI32}, {1, 1, kEditUI16}, {0, 3, kEditUI8}}));
    EXPECT_THAT(cheat_.Enabled[0], ElementsAreArray<std::uint8_t>({0x01, 0x00, 0x00, 0x01, 0xAA,
                                                                   0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));
    EXPECT_THAT(cheat_.Enabled[1], ElementsAreArray<std::uint8_t>({0xBB, 0x01, 0x00}));
    // Only Enabled changes.
    EXPECT_EQ(cheat_.Search, before_.Search);
    EXPECT_EQ(cheat_.Disabled, before_.Disabled);
}

TEST_F(WriteEditValueTest, ADoubleFillingTheStringToItsEnd) {
    WriteEditValue(cheat_, Edit(1, {{0, 2, kEditDouble}}));
    EXPECT_THAT(cheat_.Enabled[0], ElementsAreArray<std::uint8_t>({0xAA, 0xAA, 0x00, 0x00, 0xF0,
                                                                   0x3F, 0x00, 0x00, 0x00, 0x00}));
}

TEST_F(WriteEditValueTest, TargetsOutsideTheBytesAreSkipped) {
    const std::vector<TARGETCT> outside = {
        {-1, 0, kEditUI8},                     // no such byte string
        {2, 0, kEditUI8},                      // no such byte string
        {0, -1, kEditUI8},                     // before the start
        {0, 3, kEditDouble},                   // 3 + 8 > 10
        {0, 10, kEditUI8},                     // just past the end
        {1, 2, kEditUI16},                     // 2 + 2 > 3
        {1, 0, kEditSI32},                     // 4 > 3
        {0, 2147483647, kEditUI8}, {0, 0, 9},  // no encoding
    };
    for (const TARGETCT& t : outside) {
        WriteEditValue(cheat_, Edit(-1, {t}));
        EXPECT_EQ(cheat_.Enabled, before_.Enabled)
            << "affect " << t.Affect << " startat " << t.StartAt << " type " << t.Type;
        EXPECT_EQ(cheat_.Enabled[0].size(), 10u);
        EXPECT_EQ(cheat_.Enabled[1].size(), 3u);
    }
    // A skipped target does not stop the ones after it.
    WriteEditValue(cheat_, Edit(-1, {{0, 9, kEditUI16}, {1, 2, kEditUI8}}));
    EXPECT_EQ(cheat_.Enabled[0], before_.Enabled[0]);
    EXPECT_THAT(cheat_.Enabled[1], ElementsAreArray<std::uint8_t>({0xBB, 0xBB, 0xFF}));
}

TEST_F(WriteEditValueTest, AnEditWithoutTargetsOrACheatWithoutBytesWritesNothing) {
    WriteEditValue(cheat_, Edit(5, {}));
    EXPECT_EQ(cheat_.Enabled, before_.Enabled);
    CHEAT empty;
    WriteEditValue(empty, Edit(5, {{0, 0, kEditUI8}}));
    EXPECT_THAT(empty.Enabled, IsEmpty());
}

}  // namespace
