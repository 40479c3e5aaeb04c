#include "platform/win/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "base/utf16_order.h"

namespace {

struct EncodeCase {
    char32_t cp;
    const char* utf8;
};

// The first and last code point of each length.
constexpr EncodeCase kCases[] = {
    {0x00, ""},
    {0x7F, "\x7F"},
    {0x80, "\xC2\x80"},
    {0x7FF, "\xDF\xBF"},
    {0x800, "\xE0\xA0\x80"},
    {0xFFFD, "\xEF\xBF\xBD"},
    {0xFFFF, "\xEF\xBF\xBF"},
    {0x10000, "\xF0\x90\x80\x80"},
    {0x10FFFF, "\xF4\x8F\xBF\xBF"},
};

TEST(AppendUtf8, EncodesEachLengthAtItsBounds) {
    for (const EncodeCase& c : kCases) {
        std::string out = "x";
        win::AppendUtf8(out, c.cp);
        const std::string want = std::string("x") + (c.cp == 0 ? std::string(1, '\0') : c.utf8);
        EXPECT_EQ(out, want) << std::hex << static_cast<unsigned>(c.cp);
    }
}

TEST(AppendUtf8, Utf16ConversionWritesThroughIt) {
    // A pair, a lone high surrogate and a BMP character.
    EXPECT_EQ(quorvane::ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(quorvane::ToUtf8(std::u16string{char16_t{0xD800}, u'a'}),
              "\xEF\xBF\xBD"
              "a");
    EXPECT_EQ(quorvane::ToUtf8(u"\u00E9\u20AC"), "\xC3\xA9\xE2\x82\xAC");
}

}  // namespace
