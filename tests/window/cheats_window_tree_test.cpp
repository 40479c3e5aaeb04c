// The cheats window's creation (cheat files into the map and the tree, error boxes), its
// layout, and the VCL-style tree view: index order, state images, hit test, bold groups, clicks.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <memory>

#include "cheats/cheats_window.h"
#include "platform/vcl/tree_view.h"
#include "support/recording_driver.h"

using namespace cheats;

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

// The "cheats" folder under the fixtures directory named by the build-time QUORVANE_FIXTURES
// macro; Copy takes its XML files from here into the working directory's Cheats folder.
const fs::path kFixtures = fs::path(QUORVANE_FIXTURES) / "cheats";

// One tree node as these tests compare it: its caption, its depth (0 for a top-level node, 1 for a
// child) and its state image index. The defaulted == lets whole vectors of rows be compared with
// EXPECT_EQ.
struct NodeRow {
    std::string text;
    int level;
    int stateIndex;
    bool operator==(const NodeRow&) const = default;
};

// Lets googletest print a row as {text, level, stateIndex} in a failure message instead of as raw
// bytes.
void PrintTo(const NodeRow& r, std::ostream* os) {
    *os << "{" << r.text << ", " << r.level << ", " << r.stateIndex << "}";
}

// Flattens the tree in the order Nodes() yields. NodesInIndexOrderThroughCollapsedGroups shows
// that this is index order, with a group's children listed even while the group is collapsed.
std::vector<NodeRow> Rows(const vcl::TTreeView& tree) {
    std::vector<NodeRow> rows;
    for (const vcl::TTreeNode* n : tree.Nodes())
        rows.push_back({n->Text().toStdString(), n->Level(), n->StateIndex()});
    return rows;
}

// The window is created in a working directory of our own, as the program is.
class CheatsWindow : public ::testing::Test {
  protected:
    // mkdtemp rewrites the XXXXXX in place, so it needs the string's writable buffer. If it fails,
    // the ASSERT ends SetUp before the working directory is changed. The window reads "Cheats"
    // relative to the new current directory.
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "cheatswindowXXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        oldCwd_ = fs::current_path();
        fs::current_path(root_);
    }
    // The form goes first. The old directory is restored before remove_all, so the tree being
    // deleted is no longer the current directory.
    void TearDown() override {
        form_.reset();
        fs::current_path(oldCwd_);
        fs::remove_all(root_);
    }
    // The Cheats folder is made only when a file is copied. A test that copies nothing has no
    // folder at all, which NoCheatsFolderGivesAnEmptyTreeAndNoMessage depends on.
    void Copy(const std::string& fixture) {
        fs::create_directories(root_ / "Cheats");
        fs::copy_file(kFixtures / fixture, root_ / "Cheats" / fixture);
    }
    // The form is made with no parent and given map_. The tests read map_ afterwards to see which
    // cheats the form put into it.
    TForm5& Create() {
        form_ = std::make_unique<TForm5>(nullptr, map_);
        return *form_;
    }

    // Declared before form_, so it is destroyed after it. The tests read its boxes to see the
    // message boxes shown while the form was built.
    RecordingDriver driver_;
    CheatMapType map_;
    std::unique_ptr<TForm5> form_;
    fs::path root_, oldCwd_;
};

// bad_default.xml fails partway through. It yields one box, and its cheats read before the failure
// stay in both the map and the tree.
TEST_F(CheatsWindow, CreationReadsEveryFileAndShowsOneBoxPerFailingFile) {
    Copy("groups.xml");
    Copy("bad_default.xml");
    TForm5& form = Create();
    // Form5 points at the form that was just created.
    EXPECT_EQ(Form5, &form);

    ASSERT_EQ(driver_.boxes.size(), 1u);
    EXPECT_EQ(driver_.boxes[0].caption, "Error reading cheat file");
    EXPECT_EQ(driver_.boxes[0].text, "There was a problem reading cheat file bad_default.xml");
    EXPECT_EQ(driver_.boxes[0].flags, unsigned(vcl::MB_OK | vcl::MB_ICONINFORMATION));

    // What the failing file produced before its third cheat stays.
    EXPECT_THAT(map_, ::testing::SizeIs(5));
    for (const char* name : {"One", "Two", "God Mode", "Damage", "Free Shop"})
        EXPECT_EQ(map_.count(name), 1u) << name;

    // Groups carry state index -1, which means no image. Cheats carry 1, the empty box. A group's
    // cheats sit at level 1 beneath it.
    const std::vector<NodeRow> good = {
        {"Combat", 0, -1}, {"God Mode", 1, 1}, {"Damage", 1, 1}, {"Free Shop", 0, 1}};
    const std::vector<NodeRow> bad = {{"Before", 0, -1}, {"One", 1, 1}, {"Two", 1, 1}};
    std::vector<NodeRow> expected;
    // The tree lists the files in the order CheatFileNames gives for ".", so the expected rows are
    // built in that order rather than assuming one.
    for (const std::string& file : CheatFileNames("."))
        for (const NodeRow& r : file == "groups.xml" ? good : bad) expected.push_back(r);
    EXPECT_EQ(Rows(*form.TreeView1), expected);
}

// Only latin1.xml contributes: two nodes and two map entries. two_roots.xml adds nothing and gives
// the single error box.
TEST_F(CheatsWindow, LatinFileGivesTwoNodesAndASecondRootGivesTheBox) {
    Copy("latin1.xml");
    Copy("two_roots.xml");
    TForm5& form = Create();
    ASSERT_EQ(driver_.boxes.size(), 1u);
    EXPECT_EQ(driver_.boxes[0].caption, "Error reading cheat file");
    EXPECT_EQ(driver_.boxes[0].text, "There was a problem reading cheat file two_roots.xml");
    EXPECT_EQ(Rows(*form.TreeView1),
              (std::vector<NodeRow>{{"Caf\xC3\xA9", 0, 1}, {"Caf\xC3\xA8", 0, 1}}));
    EXPECT_THAT(map_, ::testing::SizeIs(2));
}

// With no Cheats folder at all, nothing is read and no box is shown.
TEST_F(CheatsWindow, NoCheatsFolderGivesAnEmptyTreeAndNoMessage) {
    TForm5& form = Create();
    EXPECT_THAT(driver_.boxes, IsEmpty());
    EXPECT_EQ(form.TreeView1->Count(), 0);
    EXPECT_THAT(map_, IsEmpty());
}

// Fixed sizes, titles and fonts of the window's cheat half.
TEST_F(CheatsWindow, CheatHalfLayout) {
    TForm5& form = Create();
    EXPECT_EQ(form.windowTitle(), "Cheats");
    EXPECT_EQ(form.size(), QSize(435, 569));
    EXPECT_EQ(form.GroupBox1->title(), "Cheats");
    EXPECT_EQ(form.GroupBox2->title(), "Stats");
    EXPECT_EQ(form.GroupBox2->maximumHeight(), 289);
    EXPECT_EQ(form.Panel1->maximumHeight(), 35);
    EXPECT_EQ(form.Label15->text(), "Search:");
    EXPECT_TRUE(form.Label15->font().bold());
    EXPECT_EQ(form.Label15->font().pointSize(), 10);
    EXPECT_EQ(form.Button24->text(), "Uncheck All");
    EXPECT_EQ(form.Button24->maximumSize(), QSize(75, 25));
    EXPECT_EQ(form.Edit9->minimumWidth(), 281);
    EXPECT_EQ(form.TreeView1->indentation(), 19);
    EXPECT_EQ(form.TreeView1->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Each of these controls must carry an object name, since controls are found by name, as the
    // dialog steps look them up.
    for (QObject* o : std::initializer_list<QObject*>{form.GroupBox1, form.Panel1, form.Label15,
                                                      form.Edit9, form.Button24, form.TreeView1})
        EXPECT_FALSE(o->objectName().isEmpty());
    EXPECT_EQ(form.Edit9->objectName(), "Edit9");
    EXPECT_EQ(form.TreeView1->objectName(), "TreeView1");
}

// MakeStateImages gives three 13×13 images. Index 0 is fully transparent (alpha 0 at the centre),
// index 1 is a framed white box, and index 2 has a dark tick at (5,7).
TEST(StateImages, EmptyAndTickedBoxes) {
    const QList<QPixmap> images = TForm5::MakeStateImages();
    ASSERT_EQ(images.size(), 3);
    for (const QPixmap& p : images) EXPECT_EQ(p.size(), QSize(13, 13));
    const QImage off = images[1].toImage(), on = images[2].toImage();
    EXPECT_EQ(off.pixelColor(6, 6), QColor(Qt::white));
    EXPECT_LT(on.pixelColor(5, 7).lightness(), 64);    // the tick
    EXPECT_LT(off.pixelColor(0, 0).lightness(), 128);  // the frame
    EXPECT_EQ(images[0].toImage().pixelColor(6, 6).alpha(), 0);
}

// ---- the tree view ----

class TreeView : public ::testing::Test {
  protected:
    // The tree has a group holding one cheat, a top-level cheat, and a group with no children. The
    // handler makes only nodes with children bold. Showing the tree and waiting for exposure gives
    // the rows real geometry for the rectangles and hit tests.
    void SetUp() override {
        tree_.resize(300, 200);
        tree_.SetStateImages(TForm5::MakeStateImages());
        tree_.OnCustomDrawItem = [](vcl::TTreeView*, vcl::TTreeNode* n, QFont& f) {
            if (n->HasChildren()) f.setBold(true);
        };
        group_ = tree_.AddChild(nullptr, "Group");
        inner_ = tree_.AddChild(group_, "Inner cheat");
        inner_->SetStateIndex(1);
        cheat_ = tree_.AddChild(nullptr, "Top cheat");
        cheat_->SetStateIndex(1);
        empty_ = tree_.AddChild(nullptr, "Empty group");
        tree_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree_));
    }
    // Coordinates are in the viewport's space, the same space as DisplayRect and StateIconRect.
    vcl::THitTests Hit(QPoint p) const { return tree_.GetHitTestInfoAt(p.x(), p.y()); }
    // Grabs just the viewport area of the node's state icon so that two drawings can be compared
    // pixel for pixel.
    QImage StateIconPixels(vcl::TTreeNode* n) {
        return tree_.viewport()->grab(n->StateIconRect()).toImage();
    }

    vcl::TTreeView tree_;
    vcl::TTreeNode *group_ = nullptr, *inner_ = nullptr, *cheat_ = nullptr, *empty_ = nullptr;
};

// inner_ takes index 1 although its group is collapsed. Item answers nullptr on both sides of the
// range 0..3, and a node given no state index reports -1.
TEST_F(TreeView, NodesInIndexOrderThroughCollapsedGroups) {
    ASSERT_FALSE(group_->Expanded());
    EXPECT_THAT(tree_.Nodes(), ElementsAre(group_, inner_, cheat_, empty_));
    EXPECT_EQ(tree_.Count(), 4);
    EXPECT_EQ(tree_.Item(1), inner_);
    EXPECT_EQ(tree_.Item(4), nullptr);
    EXPECT_EQ(tree_.Item(-1), nullptr);
    EXPECT_EQ(inner_->AbsoluteIndex(), 1);
    EXPECT_EQ(cheat_->AbsoluteIndex(), 2);
    EXPECT_EQ(inner_->Parent(), group_);
    EXPECT_TRUE(group_->HasChildren());
    EXPECT_FALSE(empty_->HasChildren());
    EXPECT_EQ(group_->StateIndex(), -1);
}

// The state icon lies wholly left of the label, so each point hits exactly one of the two.
TEST_F(TreeView, HitTestTellsStateIconFromLabel) {
    const QRect icon = cheat_->StateIconRect();
    const QRect label = cheat_->DisplayRect(true);
    ASSERT_FALSE(icon.isEmpty());
    ASSERT_FALSE(label.isEmpty());
    EXPECT_LE(icon.right(), label.left());

    EXPECT_TRUE(Hit(icon.center()) & vcl::htOnStateIcon);
    EXPECT_FALSE(Hit(icon.center()) & vcl::htOnLabel);
    EXPECT_TRUE(Hit(label.center()) & vcl::htOnLabel);
    EXPECT_FALSE(Hit(label.center()) & vcl::htOnStateIcon);
    // Just right of the label the result is htOnRight alone. 25 pixels left of the label, past the
    // 13-pixel icon, the point falls in the indentation.
    EXPECT_EQ(Hit({label.right() + 5, label.center().y()}), vcl::htOnRight);
    EXPECT_EQ(Hit({label.left() - 25, label.center().y()}), vcl::htOnIndent);
    // Below the last node, and outside the client area.
    EXPECT_EQ(Hit({20, tree_.viewport()->height() - 2}), vcl::htNowhere);
    EXPECT_EQ(Hit({20, -3}), vcl::htAbove);
    EXPECT_EQ(Hit({20, tree_.viewport()->height() + 3}), vcl::htBelow);
    EXPECT_EQ(tree_.GetNodeAt(label.center().x(), label.center().y()), cheat_);

    // A group has no state icon: its row starts with the label; its button is left of it.
    const QRect groupLabel = group_->DisplayRect(true);
    // A node without a state index has an empty icon rectangle, so its label starts where its full
    // display rectangle does.
    EXPECT_TRUE(group_->StateIconRect().isEmpty());
    EXPECT_EQ(groupLabel.left(), group_->DisplayRect(false).left());
    EXPECT_TRUE(Hit({groupLabel.left() + 2, groupLabel.center().y()}) & vcl::htOnLabel);
    EXPECT_EQ(Hit({groupLabel.left() - 5, groupLabel.center().y()}), vcl::htOnButton);

    // A node hidden in a collapsed group has no place; expanded it has.
    EXPECT_TRUE(inner_->DisplayRect(true).isEmpty());
    // MakeVisible expands the collapsed parent, which gives inner_ a row and an icon indented
    // further than a top-level one.
    inner_->MakeVisible();
    EXPECT_TRUE(group_->Expanded());
    const QRect innerIcon = inner_->StateIconRect();
    ASSERT_FALSE(innerIcon.isEmpty());
    EXPECT_GT(innerIcon.left(), icon.left());  // indented
    EXPECT_EQ(tree_.GetNodeAt(innerIcon.center().x(), innerIcon.center().y()), inner_);
    EXPECT_TRUE(Hit(innerIcon.center()) & vcl::htOnStateIcon);
}

// Setting index 2 redraws the icon as the ticked image, and going back to 1 restores the exact
// earlier pixels.
TEST_F(TreeView, StateIndexChoosesTheDrawnImage) {
    const QImage off = StateIconPixels(cheat_);
    cheat_->SetStateIndex(2);
    const QImage on = StateIconPixels(cheat_);
    EXPECT_NE(off, on);
    cheat_->SetStateIndex(1);
    EXPECT_EQ(StateIconPixels(cheat_), off);
    // Index 0 and "none" draw nothing and leave no icon to hit.
    cheat_->SetStateIndex(0);
    // Index 0 maps to the transparent image, and the node gets no icon rectangle, so its label's
    // left edge hits as label.
    EXPECT_TRUE(cheat_->StateIconRect().isEmpty());
    const QRect label = cheat_->DisplayRect(true);
    EXPECT_TRUE(Hit({label.left() + 1, label.center().y()}) & vcl::htOnLabel);
}

TEST_F(TreeView, GroupsWithChildrenAreBold) {
    // The bold comes from OnCustomDrawItem set in SetUp, which applies only to a node with
    // children. The empty group stays plain.
    EXPECT_TRUE(tree_.NodeFont(group_).bold());
    EXPECT_FALSE(tree_.NodeFont(cheat_).bold());
    EXPECT_FALSE(tree_.NodeFont(empty_).bold());
    // The label is measured in the font it is drawn in.
    const int plain = QFontMetrics(tree_.font()).horizontalAdvance("Group");
    QFont bold = tree_.font();
    bold.setBold(true);
    // The label rectangle is the bold advance of "Group" plus kLabelPadding on each side, so its
    // width depends on the font the label is drawn in.
    EXPECT_EQ(group_->DisplayRect(true).width() - 2 * vcl::TTreeView::kLabelPadding,
              QFontMetrics(bold).horizontalAdvance("Group"));
    EXPECT_NE(QFontMetrics(bold).horizontalAdvance("Group"), plain);
}

// Each handler records the cursor position it sees, so each event can be matched to the point that
// was clicked.
TEST_F(TreeView, ClickAndDoubleClickEvents) {
    std::vector<std::pair<std::string, QPoint>> events;
    tree_.OnClick = [&](QObject* sender) {
        EXPECT_EQ(sender, &tree_);
        events.push_back({"click", tree_.CursorPos()});
    };
    tree_.OnDblClick = [&](QObject*) { events.push_back({"dblclick", tree_.CursorPos()}); };

    const QPoint label = cheat_->DisplayRect(true).center();
    // A left click on the label selects the node and fires one click.
    QTest::mouseClick(tree_.viewport(), Qt::LeftButton, {}, label);
    EXPECT_EQ(tree_.Selected(), cheat_);
    const QPoint icon = cheat_->StateIconRect().center();
    // A double click as the widgets get it: press, release, press, double click, release.
    QTest::mouseClick(tree_.viewport(), Qt::LeftButton, {}, icon);
    QTest::mousePress(tree_.viewport(), Qt::LeftButton, {}, icon);
    QTest::mouseDClick(tree_.viewport(), Qt::LeftButton, {}, icon);
    QTest::mouseRelease(tree_.viewport(), Qt::LeftButton, {}, icon);
    QTest::mouseClick(tree_.viewport(), Qt::RightButton, {}, label);
    const QPoint nowhere(20, tree_.viewport()->height() - 2);
    QTest::mouseClick(tree_.viewport(), Qt::LeftButton, {}, nowhere);

    using E = std::pair<std::string, QPoint>;
    EXPECT_THAT(events, ElementsAre(E{"click", label}, E{"click", icon}, E{"dblclick", icon},
                                    E{"click", nowhere}));
}

// The driver made here records the box. Its text is the exception's what() followed by a period.
TEST_F(TreeView, HandlerExceptionsGoToTheExceptionDisplay) {
    RecordingDriver driver;
    tree_.OnClick = [](QObject*) { throw std::runtime_error("boom"); };
    QTest::mouseClick(tree_.viewport(), Qt::LeftButton, {}, cheat_->DisplayRect(true).center());
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes[0].text, "boom.");
}

// Selecting from code sets both the tree's Selected and the node's own flag. Passing nullptr
// clears the selection.
TEST_F(TreeView, SelectionFromCode) {
    tree_.SetSelected(cheat_);
    EXPECT_EQ(tree_.Selected(), cheat_);
    EXPECT_TRUE(cheat_->Selected());
    tree_.SetSelected(nullptr);
    EXPECT_EQ(tree_.Selected(), nullptr);
}

}  // namespace
