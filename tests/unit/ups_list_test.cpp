#include "info/core/ups_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "items/core/item_table.h"

namespace {

std::vector<std::string> Column(const std::vector<info::UpsRow>& rows,
                                std::string info::UpsRow::*f) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.*f);
    return out;
}

TEST(UpsRows, OneRowPerPositionNamedByItem) {
    const auto rows = info::UpsRowsFromText("0,1,0,2");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(Column(rows, &info::UpsRow::Index), (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_EQ(Column(rows, &info::UpsRow::Name),
              (std::vector<std::string>{"", items::ItemNameFromId(1), items::ItemNameFromId(2),
                                        items::ItemNameFromId(3)}));
    EXPECT_EQ(Column(rows, &info::UpsRow::Value), (std::vector<std::string>{"0", "1", "0", "2"}));
}

TEST(UpsRows, RowsPastTheLastItemHaveNoName) {
    std::string text = "0";
    for (int k = 1; k < 201; ++k) text += ",0";
    const auto rows = info::UpsRowsFromText(text);
    ASSERT_EQ(rows.size(), 201u);
    EXPECT_EQ(rows[198].Name, items::ItemNameFromId(198));
    EXPECT_EQ(rows[199].Name, "");
    EXPECT_EQ(rows[200].Name, "");
    EXPECT_EQ(rows[200].Index, "200");
}

TEST(UpsRows, EmptyTextGivesNoRows) { EXPECT_TRUE(info::UpsRowsFromText("").empty()); }

std::string Counters(std::size_t n) {
    std::string text;
    for (std::size_t k = 0; k < n; ++k) text += k ? ",0" : "0";
    return text;
}

// What the window takes: up to the bounds a list is shown whole, past them it is refused with
// a message that says why.
struct BoundCase {
    const char* name;
    std::string text;
    std::size_t rows;     // when taken
    const char* refusal;  // part of the message when refused
};
void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }
class UpsBoundTest : public ::testing::TestWithParam<BoundCase> {};
TEST_P(UpsBoundTest, TakenOrRefused) {
    const BoundCase& c = GetParam();
    if (!c.refusal) {
        EXPECT_EQ(info::UpsRowsFromText(c.text).size(), c.rows);
        return;
    }
    try {
        info::UpsRowsFromText(c.text);
        ADD_FAILURE() << "taken";
    } catch (const std::length_error& e) {
        EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
    }
}
INSTANTIATE_TEST_SUITE_P(
    Bounds, UpsBoundTest,
    ::testing::Values(
        BoundCase{"MostRows", Counters(info::kUpsMaxRows), info::kUpsMaxRows, nullptr},
        BoundCase{"OneRowTooMany", Counters(info::kUpsMaxRows + 1), 0,
                  "_root.ups holds 10001 counters; Edit Ups shows at most 10000"},
        BoundCase{"TrailingCommaIsARow", Counters(info::kUpsMaxRows) + ",", 0, "10001 counters"},
        BoundCase{"LongestText", std::string(info::kUpsMaxTextBytes, '1'), 1, nullptr},
        BoundCase{"TextOneByteTooLong", std::string(info::kUpsMaxTextBytes + 1, '1'), 0,
                  "_root.ups is 262145 bytes long; Edit Ups takes at most 262144"},
        BoundCase{"ManyCommas", std::string(4u << 20, ','), 0, "4194304 bytes long"}),
    [](const auto& info) { return std::string(info.param.name); });

class UpsSortTest : public ::testing::Test {
  protected:
    void SetUp() override {
        info::UpsSortColumn = 1;
        info::UpsSortReversed = false;
    }
    void TearDown() override { SetUp(); }

    // The rows sorted as the list view sorts them (stable).
    std::vector<std::string> SortedIndexes(std::vector<info::UpsRow> rows) {
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return info::UpsCompare(a, b) < 0; });
        return Column(rows, &info::UpsRow::Index);
    }
};

TEST_F(UpsSortTest, ClickSequences) {
    // The run starts on "Item Name", not reversed: the first click on it reverses.
    info::UpsColumnClicked(1);
    EXPECT_EQ(info::UpsSortColumn, 1);
    EXPECT_TRUE(info::UpsSortReversed);
    // Two clicks on "Index": ascending, then descending; "Value" after that: ascending.
    info::UpsColumnClicked(0);
    EXPECT_FALSE(info::UpsSortReversed);
    info::UpsColumnClicked(0);
    EXPECT_TRUE(info::UpsSortReversed);
    info::UpsColumnClicked(2);
    EXPECT_EQ(info::UpsSortColumn, 2);
    EXPECT_FALSE(info::UpsSortReversed);
    info::UpsColumnClicked(2);
    info::UpsColumnClicked(2);
    EXPECT_FALSE(info::UpsSortReversed);
}

TEST_F(UpsSortTest, IndexNumerically) {
    const std::vector<info::UpsRow> rows = {{"10", "", "0"}, {"9", "", "0"}, {"100", "", "0"}};
    info::UpsColumnClicked(0);
    EXPECT_EQ(SortedIndexes(rows), (std::vector<std::string>{"9", "10", "100"}));
    info::UpsColumnClicked(0);
    EXPECT_EQ(SortedIndexes(rows), (std::vector<std::string>{"100", "10", "9"}));
}

TEST_F(UpsSortTest, NamesByUtf16CodeUnitsEmptyFirst) {
    const std::vector<info::UpsRow> rows = {{"1", "apple", "0"},
                                            {"2", "Banana", "0"},
                                            {"0", "", "0"},
                                            {"3", "\xEF\xBD\x81", "0"},
                                            {"4", "\xF0\x9F\x98\x80", "0"}};
    info::UpsColumnClicked(0);
    info::UpsColumnClicked(1);  // ascending: a fresh column
    // Upper case first; a character above U+FFFF (a surrogate pair) before U+FF41.
    EXPECT_EQ(SortedIndexes(rows), (std::vector<std::string>{"0", "2", "1", "4", "3"}));
}

TEST_F(UpsSortTest, ValuesAsNumbersTextFirst) {
    const std::vector<info::UpsRow> rows = {
        {"0", "", "10"}, {"1", "", "9"}, {"2", "", "2.5"}, {"3", "", "-1"}, {"4", "", "x"}};
    info::UpsColumnClicked(2);
    EXPECT_EQ(SortedIndexes(rows), (std::vector<std::string>{"4", "3", "2", "1", "0"}));
    info::UpsColumnClicked(2);
    EXPECT_EQ(SortedIndexes(rows), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
}

TEST(UpsSearch, FirstInDisplayOrderUpperCased) {
    const std::vector<info::UpsRow> rows = {
        {"0", "", "0"}, {"152", "Technology 2", "0"}, {"68", "Technology", "1"}};
    EXPECT_EQ(info::UpsSearch(rows, "tech"), 1u);
    EXPECT_EQ(info::UpsSearch(rows, "LOGY"), 1u);
    EXPECT_EQ(info::UpsSearch(rows, "gy 2"), 1u);
    EXPECT_EQ(info::UpsSearch(rows, "zzz"), std::nullopt);
    EXPECT_EQ(info::UpsSearch(rows, ""), std::nullopt);
}

TEST(UpsSearch, OnlyAsciiIsFolded) {
    const std::vector<info::UpsRow> rows = {{"1", "\xC3\xA9t\xC3\xA9", "0"}};  // été
    EXPECT_EQ(info::UpsSearch(rows, "\xC3\xA9T"), 0u);
    EXPECT_EQ(info::UpsSearch(rows, "\xC3\x89T"), std::nullopt);  // ÉT
}

struct ValueCase {
    const char* name;
    const char* text;
    bool accepted;
};
class UpsValueTest : public ::testing::TestWithParam<ValueCase> {};
TEST_P(UpsValueTest, Accepted) {
    EXPECT_EQ(info::UpsValueAccepted(GetParam().text), GetParam().accepted);
}
INSTANTIATE_TEST_SUITE_P(
    Values, UpsValueTest,
    ::testing::Values(ValueCase{"Whole", "3", true}, ValueCase{"TrailingZero", "2.50", true},
                      ValueCase{"Negative", "-1", true}, ValueCase{"Exponent", "1e3", true},
                      ValueCase{"Letters", "abc", false}, ValueCase{"CommaDecimal", "2,5", false},
                      ValueCase{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpsCallText, RowsInOrderWithTheirOwnIds) {
    EXPECT_EQ(info::UpsCallText({{"3", "x", "2"}, {"0", "", "0"}, {"1", "y", "2.50"}}),
              "<invoke name=\"externalCallBackSetUps\" returntype=\"xml\"><arguments><array>"
              "<property id=\"3\"><number>2</number></property>"
              "<property id=\"0\"><number>0</number></property>"
              "<property id=\"1\"><number>2.50</number></property>"
              "</array></arguments></invoke>");
}

}  // namespace
