// The VCL-style radio group: OnClick after every change of the chosen item, the program's
// changes included, and items spread over the box.

#include "platform/vcl/radio_group.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class RadioGroupTest : public ::testing::Test {
  protected:
    RadioGroupTest() {
        group.resize(300, 171);
        group.SetColumns(2);
        group.SetItems({"a", "b", "c", "d", "e"});
        group.OnClick = [this](QObject*) { seen.push_back(group.ItemIndex()); };
    }
    vcl::TRadioGroup group;
    std::vector<int> seen;
};

TEST_F(RadioGroupTest, EveryChangeRaisesOnClickOnceAfterTheItemShowsChosen) {
    EXPECT_EQ(group.ItemIndex(), -1);
    group.OnClick = [this](QObject*) {
        seen.push_back(group.ItemIndex());
        EXPECT_TRUE(group.ItemIndex() < 0 || group.Button(group.ItemIndex())->isChecked());
    };
    group.SetItemIndex(2);
    group.SetItemIndex(2);     // no change, no event
    group.Button(4)->click();  // the user's click
    group.Button(4)->click();
    group.setProperty("ItemIndex", 0);  // what outside drivers set
    group.SetItemIndex(9);              // out of range: none chosen
    EXPECT_EQ(seen, (std::vector<int>{2, 4, 0, -1}));
    for (int i = 0; i < group.Count(); ++i) EXPECT_FALSE(group.Button(i)->isChecked()) << i;
}

TEST_F(RadioGroupTest, ItemsFillColumnsTopToBottomAndSpreadWhenTheBoxGrows) {
    // Three rows: a, b, c in the first column, d, e in the second.
    EXPECT_EQ(group.Button(0)->x(), group.Button(2)->x());
    EXPECT_GT(group.Button(3)->x(), group.Button(0)->x());
    EXPECT_EQ(group.Button(3)->y(), group.Button(0)->y());
    const int gap = group.Button(1)->y() - group.Button(0)->y();
    group.resize(300, 342);
    group.Arrange();
    EXPECT_GT(group.Button(1)->y() - group.Button(0)->y(), gap);
    EXPECT_LE(group.Button(2)->geometry().bottom(), group.height());
}

}  // namespace
