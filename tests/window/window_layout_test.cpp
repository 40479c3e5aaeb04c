// Every window of the host at its design size with the default font: every caption fits the
// control that shows it, no control covers another or a group's title or leaves its container,
// and nothing lies past the window's client area.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "support/layout_checks.h"
#include "support/window_factory.h"
#include "tests/support/window_table.h"

namespace {

// What the checks expect of a window of the table of windows, made as the table's factory
// makes it and then prepared (a mode, a state) before it is shown. Each row of the table has
// at least one case here.
struct WindowCase {
    const char* className;
    const char* variant;  // "" for the window as made
    int texts;            // the captions the checks see: fewer means some went unchecked
    layout::Overlaps overlaps = {};
    std::vector<QString> cut = {};
    std::function<void(QWidget&)> prepare = {};
};

// The table's name of the window (its class when the table lacks it), then the variant.
std::string CaseName(const WindowCase& c) {
    const test_support::WindowRow* row = test_support::FindWindow(c.className);
    return (row ? row->name : c.className) + std::string(c.variant);
}

void PrintTo(const WindowCase& c, std::ostream* os) { *os << CaseName(c); }

std::function<void(QWidget&)> Challenge(TForm19::Mode mode, std::uint32_t flags) {
    return [mode, flags](QWidget& w) { static_cast<TForm19&>(w).SetMode(mode, flags); };
}

const WindowCase kWindows[] = {
    {"TForm2", "", 6},
    {"TForm3", "", 4},
    {"TForm4", "", 4},
    {"TForm5", "", 44},
    // The picture is larger than the window, as designed; the links lie on it.
    {"TForm6", "", 2, {{"LinkLabel1", "Image1"}, {"LinkLabel2", "Image1"}}, {"Image1"}},
    {"TForm7", "", 3},
    {"TForm9", "", 0},
    {"TForm10", "", 3},
    {"TForm11", "", 2},
    {"TForm12", "", 2},
    {"TForm13", "", 0},
    {"TForm14", "", 3},
    {"TForm15", "", 4},
    {"TForm16", "", 7},
    // "Apply" in bold while changes are unsent.
    {"TForm16",
     "Pending",
     7,
     {},
     {},
     [](QWidget& w) {
         auto& d = static_cast<TForm16&>(w);
         QFont bold = d.Button1->font();
         bold.setBold(true);
         d.Button1->setFont(bold);
     }},
    {"TForm17", "", 2},
    {"TForm18", "", 6},
    {"TForm19", "Save", 15, {}, {}, Challenge(TForm19::Mode::Save, 0)},
    {"TForm19", "Open", 15, {}, {}, Challenge(TForm19::Mode::Open, 0x5a)},
    {"TForm19", "View", 14, {}, {}, Challenge(TForm19::Mode::View, 0xff)},
    {"TForm20", "", 8},
    // The mini-boss box takes the place of radio item 11: 15 items and the box.
    {"TForm21", "", 35},
    {"TForm22", "", 4},
    {"TForm23", "", 2},
};

TEST(WindowLayoutCases, CoverEveryWindowOfTheTableAndNoOther) {
    for (const test_support::WindowRow& row : test_support::kWindows) {
        bool covered = false;
        for (const WindowCase& c : kWindows)
            covered = covered || row.className == std::string(c.className);
        EXPECT_TRUE(covered) << row.name << " (" << row.className << ") has no layout case";
    }
    for (const WindowCase& c : kWindows)
        EXPECT_NE(test_support::FindWindow(c.className), nullptr)
            << c.className << " is not in the table of windows";
}

class WindowLayout : public ::testing::TestWithParam<WindowCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        oldDir_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());  // no files of the user's: empty lists and trees
        window_ = window_factory::MakeWindow(GetParam().className);
        ASSERT_NE(window_, nullptr) << GetParam().className;
        if (GetParam().prepare) GetParam().prepare(*window_);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    void TearDown() override {
        window_.reset();
        QDir::setCurrent(oldDir_);
    }

    QTemporaryDir dir_;
    QString oldDir_;
    std::unique_ptr<QWidget> window_;
};

// The checks measure with what a user's machine draws: a window asks for Tahoma, and a machine
// without it gets its default sans-serif font, a real one the font database has.
TEST_P(WindowLayout, MeasuresWithTheSystemsSansFont) {
    const QFontInfo shown(window_->font());
    EXPECT_EQ(shown.family(), QFontInfo(QFont("sans-serif")).family());
    EXPECT_TRUE(QFontDatabase::families().contains(shown.family())) << shown.family().toStdString();
}

TEST_P(WindowLayout, EveryCaptionFits) {
    EXPECT_EQ(layout::ExpectTextsFit(*window_), GetParam().texts);
}

TEST_P(WindowLayout, NoControlCoversAnotherOrLeavesItsPlace) {
    layout::ExpectControlsApart(*window_, GetParam().overlaps, GetParam().cut);
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowLayout, ::testing::ValuesIn(kWindows),
                         [](const auto& info) { return CaseName(info.param); });

}  // namespace
