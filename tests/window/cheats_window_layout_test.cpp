// The cheats window at its design size with the default font: every caption, button text and
// pill entry fits its control, and the group boxes' titles stand clear of the window's edge.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <filesystem>

#include "cheats/cheats_window.h"
#include "support/recording_driver.h"

namespace {

namespace fs = std::filesystem;

// Where a button draws its text: inside its frame.
QRect ButtonTextRect(const QPushButton& b) {
    QStyleOptionButton option;
    option.initFrom(&b);
    option.text = b.text();
    return b.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &b);
}

bool InWindow(const QWidget& window, const QWidget& w) {
    return window.rect().contains(QRect(w.mapTo(&window, QPoint(0, 0)), w.size()));
}

QRect ComboTextRect(const QComboBox& box) {
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.editable = false;
    option.frame = true;
    return box.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                       QStyle::SC_ComboBoxEditField, &box);
}

QRect GroupTitleRect(const QGroupBox& group) {
    QStyleOptionGroupBox option;
    option.initFrom(&group);
    option.text = group.title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.textAlignment = group.alignment();
    return group.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel,
                                         &group);
}

class CheatsWindowLayout : public ::testing::Test {
  protected:
    void SetUp() override {
        oldCwd = fs::current_path();
        fs::current_path(fs::temp_directory_path());  // no cheat files: an empty tree
        form = std::make_unique<TForm5>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override {
        form.reset();
        fs::current_path(oldCwd);
    }
    RecordingDriver driver;
    std::unique_ptr<TForm5> form;
    fs::path oldCwd;
};

TEST_F(CheatsWindowLayout, TheDesignSizeStands) {
    EXPECT_EQ(form->size(), QSize(435, 569));
    EXPECT_EQ(form->GroupBox2->height(), 289);
}

TEST_F(CheatsWindowLayout, EveryCaptionFitsItsLabel) {
    for (const QLabel* label : form->findChildren<QLabel*>()) {
        if (label->text().isEmpty() || !label->isVisibleTo(form.get())) continue;
        SCOPED_TRACE(label->objectName().toStdString());
        const QFontMetrics fm(label->font());
        EXPECT_LE(fm.horizontalAdvance(label->text()), label->contentsRect().width())
            << label->text().toStdString();
        EXPECT_TRUE(InWindow(*form, *label)) << label->text().toStdString() << " lies outside";
        EXPECT_LE(fm.height(), label->contentsRect().height());
    }
}

TEST_F(CheatsWindowLayout, EveryButtonTextFitsItsButton) {
    for (const QPushButton* b : form->findChildren<QPushButton*>()) {
        if (b->text().isEmpty()) continue;
        SCOPED_TRACE(b->objectName().toStdString());
        const QFontMetrics fm(b->font());
        EXPECT_LE(fm.horizontalAdvance(b->text()), ButtonTextRect(*b).width())
            << b->text().toStdString();
        EXPECT_TRUE(InWindow(*form, *b)) << b->text().toStdString() << " lies outside the window";
    }
}

TEST_F(CheatsWindowLayout, EveryPillEntryFitsItsList) {
    for (int slot = 1; slot <= 6; ++slot) {
        const QComboBox* list = form->PillList(slot);
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(InWindow(*form, *list));
        const QRect field = ComboTextRect(*list);
        const QFontMetrics fm(list->font());
        for (int i = 0; i < list->count(); ++i) {
            EXPECT_LE(fm.horizontalAdvance(list->itemText(i)), field.width())
                << "slot " << slot << ": " << list->itemText(i).toStdString();
        }
    }
}

TEST_F(CheatsWindowLayout, GroupTitlesFitAndStandClearOfTheWindowEdge) {
    for (const QGroupBox* group : form->findChildren<QGroupBox*>()) {
        SCOPED_TRACE(group->objectName().toStdString());
        const QRect title = GroupTitleRect(*group);
        const QFontMetrics fm(group->font());
        EXPECT_LE(fm.horizontalAdvance(group->title()), title.width());
        const QRect inWindow(group->mapTo(form.get(), title.topLeft()), title.size());
        // At least a few pixels from each edge of the window's client area.
        EXPECT_GE(inWindow.left(), 4);
        EXPECT_GE(inWindow.top(), 4);
        EXPECT_LE(inWindow.right(), form->width() - 5);
        // The whole box lies inside the window.
        const QRect box(group->mapTo(form.get(), QPoint(0, 0)), group->size());
        EXPECT_TRUE(form->rect().contains(box)) << box.x() << "," << box.y() << " " << box.width()
                                                << "x" << box.height();
    }
}

}  // namespace
