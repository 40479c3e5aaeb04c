// The cheats window at its design size with the default font, beyond what every window is
// checked for (window_layout_test.cpp): its fixed sizes stand, every pill entry and the widest
// number of each stats box are shown whole, the group titles stand clear of the window's edge,
// and each slot's hover picture lies inside the window.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>

#include "cheats/cheats_window.h"
#include "platform/flash/shockwave_flash.h"
#include "support/layout_checks.h"
#include "support/recording_driver.h"
#include "support/scripted_player.h"

using namespace cheats;

namespace {

using layout::ComboTextWidth;
using layout::GroupTitleRect;
using layout::InWindow;

int CursorX(const QLineEdit& edit) {
    return edit.inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
}

// How far the cursor travels from the text's start to its end. A box too narrow for the text
// scrolls it to keep the cursor in view, and the cursor travels less than the text is wide.
int CursorTravel(QLineEdit& edit, const QString& text) {
    edit.setText(text);
    edit.setCursorPosition(0);
    edit.repaint();  // the box works out its scrolling when it paints
    const int start = CursorX(edit);
    edit.setCursorPosition(static_cast<int>(text.size()));
    edit.repaint();
    return CursorX(edit) - start;
}

class CheatsWindowLayout : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        oldDir_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());  // no cheat files: an empty tree
        auto player = std::make_unique<ScriptedPlayer>();
        player_ = player.get();
        flash_ = std::make_unique<flash::TShockwaveFlash>(nullptr, std::move(player));
        form_ = std::make_unique<TForm5>(nullptr, map_);
        form_->Flash = flash_.get();
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    }
    void TearDown() override {
        form_.reset();
        flash_.reset();
        QDir::setCurrent(oldDir_);
    }

    QTemporaryDir dir_;
    QString oldDir_;
    RecordingDriver driver_;
    CheatMapType map_;
    ScriptedPlayer* player_ = nullptr;
    std::unique_ptr<flash::TShockwaveFlash> flash_;
    std::unique_ptr<TForm5> form_;
};

TEST_F(CheatsWindowLayout, TheFixedSizesStand) {
    EXPECT_EQ(form_->size(), QSize(435, 569));
    EXPECT_EQ(form_->GroupBox2->height(), 289);
    // "Stats" at the bottom, "Cheats" above it.
    EXPECT_LE(form_->height() - 1 - form_->GroupBox2->geometry().bottom(), 8);
    EXPECT_LT(form_->GroupBox1->geometry().bottom(), form_->GroupBox2->y());
    EXPECT_EQ(form_->Panel1->height(), 35);
    EXPECT_GE(form_->Edit9->width(), 281);
    EXPECT_EQ(form_->Button24->size(), QSize(75, 25));
    EXPECT_GT(form_->Button24->x(), form_->Edit9->geometry().right());
}

TEST_F(CheatsWindowLayout, EveryPillEntryFitsTheClosedList) {
    for (int slot = 1; slot <= 6; ++slot) {
        const QComboBox* list = form_->PillList(slot);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 21);
        const int room = ComboTextWidth(*list);
        const QFontMetrics fm(list->font());
        for (int i = 0; i < list->count(); ++i) {
            EXPECT_LE(fm.horizontalAdvance(list->itemText(i)), room)
                << "slot " << slot << ": \"" << list->itemText(i).toStdString() << "\"";
        }
    }
}

TEST_F(CheatsWindowLayout, EveryPillEntryFitsTheOpenList) {
    QComboBox* list = form_->PillList(6);
    list->showPopup();
    QAbstractItemView* view = list->view();
    ASSERT_TRUE(view->isVisible());
    for (int i = 0; i < list->count(); ++i) {
        EXPECT_LE(view->sizeHintForIndex(view->model()->index(i, 0)).width(),
                  view->viewport()->width())
            << "\"" << list->itemText(i).toStdString() << "\"";
    }
    list->hidePopup();
}

// Each stats box shows the widest numbers of its row's range whole.
TEST_F(CheatsWindowLayout, EveryStatsBoxShowsItsWidestNumbers) {
    for (int tag = 1; tag <= 10; ++tag) {
        QLineEdit* edit = form_->StatEdit(tag);
        const vcl::TUpDown* upDown = form_->StatUpDown(tag);
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(upDown, nullptr);
        const QRect design = edit->geometry();
        for (const int value : {upDown->Min(), upDown->Max()}) {
            const QString text = QString::number(value);
            // The same box made wide enough for anything: the travel of a text shown whole.
            edit->resize(400, design.height());
            const int whole = CursorTravel(*edit, text);
            edit->setGeometry(design);
            EXPECT_EQ(CursorTravel(*edit, text), whole)
                << edit->objectName().toStdString() << " cuts " << text.toStdString();
        }
        edit->setText("0");
    }
}

TEST_F(CheatsWindowLayout, GroupTitlesFitAndStandClearOfTheWindowEdge) {
    const auto groups = form_->findChildren<QGroupBox*>();
    EXPECT_EQ(groups.size(), 3);
    constexpr int kMargin = 4;
    for (const QGroupBox* group : groups) {
        SCOPED_TRACE(group->objectName().toStdString() + " \"" + group->title().toStdString() +
                     "\"");
        const QRect title = GroupTitleRect(*group);
        const QFontMetrics fm(group->font());
        EXPECT_LE(fm.horizontalAdvance(group->title()), title.width());
        EXPECT_TRUE(group->rect().contains(title));
        const QRect inWindow = InWindow(*form_, *group, title);
        EXPECT_GE(inWindow.left(), kMargin);
        EXPECT_GE(inWindow.top(), kMargin);
        EXPECT_LE(inWindow.right(), form_->width() - 1 - kMargin);
    }
}

// The picture of each slot, shown while its label is hovered, lies whole inside the window:
// beside its label, and below it where the window leaves room.
TEST_F(CheatsWindowLayout, EveryPillPictureLiesInsideTheWindow) {
    QLabel* labels[] = {form_->Label6, form_->Label7,  form_->Label8,
                        form_->Label9, form_->Label10, form_->Label11};
    for (int t = 0; t < 6; ++t) {
        SCOPED_TRACE(labels[t]->text().toStdString());
        player_->variables["_root.picers." + std::to_string(t)] = "1";
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(labels[t], &enter);
        ASSERT_TRUE(form_->Panel2->isVisible());
        const QRect picture = form_->Panel2->geometry();
        const QRect label = InWindow(*form_, *labels[t], labels[t]->rect());
        EXPECT_TRUE(form_->rect().contains(picture)) << layout::Describe(*form_->Panel2);
        EXPECT_EQ(picture.right() + 1, label.left());
        EXPECT_EQ(picture.top(), std::min(label.bottom() + 1, form_->height() - 91));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(labels[t], &leave);
        EXPECT_FALSE(form_->Panel2->isVisible());
    }
}

}  // namespace
