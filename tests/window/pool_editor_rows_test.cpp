// The pool editor's rows selected by steps and removed: whatever rows are selected, in whatever
// order they are given, Remove keeps exactly the others in their order, and the steps select
// exactly the rows given, whole rows, also in a tree and when they replace a selection.

#include <gtest/gtest.h>

#include <QListWidget>
#include <QTreeWidget>
#include <algorithm>
#include <set>
#include <vector>

#include "cheats/pool_editor.h"
#include "platform/vcl/dialog_steps.h"

namespace {

QString RowsText(const std::vector<int>& rows) {
    QStringList parts;
    for (const int r : rows) parts << QString::number(r);
    return parts.join(',');
}

std::optional<QString> RunText(QWidget& window, const QString& text) {
    QString error;
    const auto steps = vcl::ParseSteps(text, &error);
    if (!steps) return error;
    return vcl::RunSteps(window, *steps);
}

std::vector<int> Every(int from, int to, int step) {
    std::vector<int> rows;
    for (int r = from; r < to; r += step) rows.push_back(r);
    return rows;
}

TEST(PoolEditorRows, RemoveKeepsExactlyTheRowsNotSelected) {
    struct Case {
        const char* name;
        int count;
        std::vector<int> before;  // a selection to replace first, or none
        std::vector<int> selected;
    };
    std::vector<int> reversed = Every(0, 3000, 3);
    std::reverse(reversed.begin(), reversed.end());
    const Case cases[] = {
        {"two of five, given backwards", 5, {}, {3, 1}},
        {"the first and the last", 6, {}, {5, 0}},
        {"a block and a single row", 9, {}, {2, 3, 4, 5, 8}},
        {"all of them", 4, {}, {0, 1, 2, 3}},
        {"every other of many", 20000, {}, Every(0, 20000, 2)},
        {"every third, backwards", 3000, {}, reversed},
        {"odd rows replacing the even ones", 4000, Every(0, 4000, 2), Every(1, 4000, 2)},
        {"a block overlapping a selection", 100, Every(10, 60, 1), Every(40, 90, 1)},
    };
    for (const Case& c : cases) {
        TForm16 editor(nullptr);
        QStringList names;
        for (int i = 0; i < c.count; ++i) names << QString("row %1").arg(i);
        editor.ListBox1->addItems(names);
        editor.show();
        if (!c.before.empty()) {
            ASSERT_EQ(RunText(editor, "ListBox1=" + RowsText(c.before)), std::nullopt) << c.name;
        }
        ASSERT_EQ(RunText(editor, "ListBox1=" + RowsText(c.selected)), std::nullopt) << c.name;

        const std::set<int> chosen(c.selected.begin(), c.selected.end());
        std::vector<int> selectedNow;
        for (int i = 0; i < c.count; ++i)
            if (editor.ListBox1->item(i)->isSelected()) selectedNow.push_back(i);
        EXPECT_EQ(selectedNow, std::vector<int>(chosen.begin(), chosen.end())) << c.name;
        EXPECT_EQ(editor.ListBox1->currentRow(), c.selected.back()) << c.name;

        QStringList kept;
        for (int i = 0; i < c.count; ++i)
            if (!chosen.contains(i)) kept << names[i];
        editor.Button2Click(nullptr);
        QStringList rows;
        for (int i = 0; i < editor.ListBox1->count(); ++i) rows << editor.ListBox1->item(i)->text();
        EXPECT_EQ(rows, kept) << c.name;
        EXPECT_TRUE(editor.ApplyPending()) << c.name;
    }
}

TEST(PoolEditorRows, RemoveWithNothingSelectedKeepsEveryRow) {
    TForm16 editor(nullptr);
    editor.ListBox1->addItems({"a", "b", "a"});
    editor.Button2Click(nullptr);
    ASSERT_EQ(editor.ListBox1->count(), 3);
    EXPECT_EQ(editor.ListBox1->item(2)->text(), "a");
    EXPECT_TRUE(editor.ApplyPending());
}

// Rows of a tree by index order (every node as if expanded), each selected across all columns;
// neighbours under different parents stay apart.
TEST(PoolEditorRows, StepsSelectWholeRowsOfATreeByIndexOrder) {
    QWidget window;
    auto* tree = new QTreeWidget(&window);
    tree->setObjectName("Tree1");
    tree->setColumnCount(3);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // 0 a, 1 a1, 2 a2, 3 b, 4 b1, 5 c
    auto* a = new QTreeWidgetItem(tree, {"a", "x", "y"});
    new QTreeWidgetItem(a, {"a1", "x", "y"});
    new QTreeWidgetItem(a, {"a2", "x", "y"});
    auto* b = new QTreeWidgetItem(tree, {"b", "x", "y"});
    new QTreeWidgetItem(b, {"b1", "x", "y"});
    new QTreeWidgetItem(tree, {"c", "x", "y"});
    window.show();
    ASSERT_EQ(RunText(window, "Tree1=2,1,3,4"), std::nullopt);
    QStringList selected;
    for (const QModelIndex& i : tree->selectionModel()->selectedIndexes())
        selected << i.data().toString();
    selected.sort();
    EXPECT_EQ(selected,
              QStringList({"a1", "a2", "b", "b1", "x", "x", "x", "x", "y", "y", "y", "y"}));
    EXPECT_EQ(tree->currentItem()->text(0), "b1");
    EXPECT_EQ(RunText(window, "Tree1=0,6"), "step 1 \"Tree1=0,6\": no row 6 (there are 6)");
}

}  // namespace
