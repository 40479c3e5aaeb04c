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

#include "capture/gif_windows.h"
#include "cheats/challenge_dialogs.h"
#include "cheats/cheats_window.h"
#include "cheats/edit_value_dialog.h"
#include "cheats/pool_editor.h"
#include "floors/boss_list.h"
#include "floors/floor_editor.h"
#include "floors/teleport_dialogs.h"
#include "info/info_windows.h"
#include "items/item_pickers.h"
#include "items/startup_items.h"
#include "shell/game_dialogs.h"
#include "support/layout_checks.h"

namespace {

struct WindowCase {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
    int texts;  // the captions the checks see: fewer means some went unchecked
    layout::Overlaps overlaps = {};
    std::vector<QString> cut = {};
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

template <typename T>
std::function<std::unique_ptr<QWidget>()> Make() {
    return [] { return std::make_unique<T>(nullptr); };
}

std::function<std::unique_ptr<QWidget>()> Challenge(TForm19::Mode mode, std::uint32_t flags) {
    return [mode, flags] {
        auto d = std::make_unique<TForm19>(nullptr);
        d->SetMode(mode, flags);
        return d;
    };
}

cheats::CheatMapType& NoCheats() {
    static cheats::CheatMapType map;
    return map;
}

const WindowCase kWindows[] = {
    {"StartupItems", Make<TForm2>(), 6},
    {"AddItem", Make<TForm3>(), 4},
    {"AddTrinket", Make<TForm4>(), 4},
    {"Cheats", [] { return std::make_unique<TForm5>(nullptr, NoCheats()); }, 44},
    // The picture is larger than the window, as designed; the links lie on it.
    {"About", Make<TForm6>(), 2, {{"LinkLabel1", "Image1"}, {"LinkLabel2", "Image1"}}, {"Image1"}},
    {"SetSeed", Make<TForm7>(), 3},
    {"GifProgress", Make<TForm9>(), 0},
    {"GifSettings", Make<TForm10>(), 3},
    {"Teleport", Make<TForm11>(), 2},
    {"FloorNr", Make<TForm12>(), 2},
    {"Stats", Make<TForm13>(), 0},
    {"EditValue", Make<TForm14>(), 3},
    {"VarDebug", Make<TForm15>(), 4},
    {"PoolEditor", Make<TForm16>(), 7},
    // "Apply" in bold while changes are unsent.
    {"PoolEditorPending",
     [] {
         auto d = std::make_unique<TForm16>(nullptr);
         QFont bold = d->Button1->font();
         bold.setBold(true);
         d->Button1->setFont(bold);
         return d;
     },
     7},
    {"Amount", Make<TForm17>(), 2},
    {"EditUps", Make<TForm18>(), 6},
    {"SaveChallenge", Challenge(TForm19::Mode::Save, 0), 15},
    {"OpenChallenge", Challenge(TForm19::Mode::Open, 0x5a), 15},
    {"ViewChallenge", Challenge(TForm19::Mode::View, 0xff), 14},
    {"ChallengeNotice", Make<TForm20>(), 8},
    // The mini-boss box takes the place of radio item 11: 15 items and the box.
    {"FloorEditor", Make<TForm21>(), 35},
    {"BossList", Make<TForm22>(), 4},
    {"Spawn", Make<TForm23>(), 2},
};

class WindowLayout : public ::testing::TestWithParam<WindowCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        oldDir_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());  // no files of the user's: empty lists and trees
        window_ = GetParam().make();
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
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
