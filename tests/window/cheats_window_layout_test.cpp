// The cheats window at its design size with the default font: its fixed sizes stand, every text
// fits the control that shows it (captions, buttons, pill entries, the widest number of each
// stats box), no control covers another or a group's title or leaves its container, and the
// group titles stand clear of the window's edge.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "cheats/cheats_window.h"
#include "support/recording_driver.h"

namespace {

// The style options the controls paint themselves with (initStyleOption is protected).
struct ButtonPeek : QPushButton {
    using QPushButton::initStyleOption;
};
struct ComboPeek : QComboBox {
    using QComboBox::initStyleOption;
};
struct GroupPeek : QGroupBox {
    using QGroupBox::initStyleOption;
};

// Where a button draws its text.
QRect ButtonTextRect(const QPushButton& b) {
    QStyleOptionButton option;
    (b.*(&ButtonPeek::initStyleOption))(&option);
    return b.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &b);
}

// How wide a text the closed list shows whole: the style draws it 1 pixel inside each side of
// the edit field.
int ComboTextWidth(const QComboBox& box) {
    QStyleOptionComboBox option;
    (box.*(&ComboPeek::initStyleOption))(&option);
    const QRect field = box.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                    QStyle::SC_ComboBoxEditField, &box);
    return field.width() - 2;
}

// The group's title, in the group's coordinates.
QRect GroupTitleRect(const QGroupBox& group) {
    QStyleOptionGroupBox option;
    (group.*(&GroupPeek::initStyleOption))(&option);
    return group.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel,
                                         &group);
}

QRect InWindow(const QWidget& window, const QWidget& w, const QRect& r) {
    return r.translated(w.mapTo(&window, QPoint(0, 0)));
}

std::string Describe(const QWidget& w) {
    const QRect g = w.geometry();
    return w.objectName().toStdString() + " (" + std::to_string(g.x()) + "," +
           std::to_string(g.y()) + " " + std::to_string(g.width()) + "x" +
           std::to_string(g.height()) + ")";
}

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
        form_ = std::make_unique<TForm5>(nullptr, map_);
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    }
    void TearDown() override {
        form_.reset();
        QDir::setCurrent(oldDir_);
    }

    // The controls a user sees: named, shown, not the toolkit's own parts of a control.
    std::vector<QWidget*> ControlsIn(const QWidget& container) const {
        std::vector<QWidget*> out;
        for (QWidget* w : container.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w->objectName().isEmpty() || w->objectName().startsWith("qt_")) continue;
            if (!w->isVisibleTo(form_.get())) continue;
            out.push_back(w);
        }
        return out;
    }

    QTemporaryDir dir_;
    QString oldDir_;
    RecordingDriver driver_;
    CheatMapType map_;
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

TEST_F(CheatsWindowLayout, EveryCaptionFitsItsLabel) {
    int seen = 0;
    for (const QLabel* label : form_->findChildren<QLabel*>()) {
        if (label->text().isEmpty() || !label->isVisibleTo(form_.get())) continue;
        ++seen;
        SCOPED_TRACE(label->objectName().toStdString() + " \"" + label->text().toStdString() +
                     "\"");
        const QFontMetrics fm(label->font());
        EXPECT_LE(fm.horizontalAdvance(label->text()), label->contentsRect().width());
        EXPECT_LE(fm.height(), label->contentsRect().height());
    }
    EXPECT_EQ(seen, 17);  // "Search:", ten stats captions, six pill labels
}

TEST_F(CheatsWindowLayout, EveryButtonTextFitsItsButton) {
    const auto buttons = form_->findChildren<QPushButton*>();
    EXPECT_EQ(buttons.size(), 24);  // Uncheck All, ten Set and ten Get, the pills' three
    for (const QPushButton* b : buttons) {
        SCOPED_TRACE(b->objectName().toStdString() + " \"" + b->text().toStdString() + "\"");
        const QFontMetrics fm(b->font());
        const QRect text = ButtonTextRect(*b);
        EXPECT_LE(fm.horizontalAdvance(b->text()), text.width());
        EXPECT_LE(fm.height(), text.height());
    }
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

// In the window, in each group box and in the search strip: every control lies inside its
// container's client area (a group box's below its title and inside its frame), clear of the
// group's title, and no two controls overlap.
TEST_F(CheatsWindowLayout, NoControlCoversAnotherOrLeavesItsContainer) {
    const std::vector<const QWidget*> containers = {form_.get(), form_->GroupBox1, form_->Panel1,
                                                    form_->GroupBox2, form_->GroupBox3};
    for (const QWidget* container : containers) {
        SCOPED_TRACE(container->objectName().toStdString());
        const auto controls = ControlsIn(*container);
        EXPECT_GE(controls.size(), 2u);
        const auto* group = qobject_cast<const QGroupBox*>(container);
        const QRect title = group ? GroupTitleRect(*group) : QRect();
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const QRect g = controls[i]->geometry();
            EXPECT_TRUE(container->contentsRect().contains(g))
                << Describe(*controls[i]) << " leaves its container";
            if (group) {
                EXPECT_FALSE(g.intersects(title)) << Describe(*controls[i]) << " covers the title";
            }
            for (std::size_t j = i + 1; j < controls.size(); ++j) {
                EXPECT_FALSE(g.intersects(controls[j]->geometry()))
                    << Describe(*controls[i]) << " overlaps " << Describe(*controls[j]);
            }
        }
    }
    // And everything inside the window's client area.
    for (const QWidget* w : form_->findChildren<QWidget*>()) {
        if (w->objectName().isEmpty() || !w->isVisibleTo(form_.get())) continue;
        EXPECT_TRUE(form_->rect().contains(InWindow(*form_, *w, w->rect()))) << Describe(*w);
    }
}

}  // namespace
