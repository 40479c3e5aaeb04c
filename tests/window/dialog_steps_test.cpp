// The step engine that answers dialogs (the movie peer's `answer dialog` and `window`), and the
// answering driver that takes queued answers in order.

#include "platform/vcl/dialog_steps.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "items/startup_items.h"
#include "platform/vcl/answers.h"
#include "platform/vcl/application.h"
#include "platform/vcl/list_view.h"
#include "platform/vcl/radio_group.h"
#include "platform/vcl/tree_view.h"
#include "platform/vcl/up_down.h"

namespace {

using vcl::AnsweringDriver;

// On a parse failure this records a non-fatal failure that carries the error, then returns no
// steps. AnswerDialog treats an empty list as a dialog with nothing to do and cancels it.
std::vector<vcl::Step> Parse(const QString& text) {
    QString error;
    auto steps = vcl::ParseSteps(text, &error);
    EXPECT_TRUE(steps) << error.toStdString();
    return steps.value_or(std::vector<vcl::Step>{});
}

// Lists the selected rows in ascending order, whatever order the steps gave them in.
std::vector<int> SelectedRows(const QListWidget& list) {
    std::vector<int> rows;
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->isSelected()) rows.push_back(i);
    return rows;
}

// A dialog with one control of every kind, each counting the events a user's edit fires.
class Form : public QDialog {
  public:
    // Every control's object name equals its member name, because steps address controls by object
    // name. Each counter below counts one kind of signal or handler call.
    explicit Form(const QString& name = "TFormTest") {
        setObjectName(name);
        auto* layout = new QVBoxLayout(this);
        // Generic, so each call returns the pointer with its own type. The layout belongs to this
        // dialog, so every widget added ends up as a child of the form.
        auto add = [&](auto* w, const char* objectName) {
            w->setObjectName(objectName);
            layout->addWidget(w);
            return w;
        };
        Edit1 = add(new QLineEdit("abc"), "Edit1");
        Edit2 = add(new QLineEdit, "Edit2");
        // Takes 0..99 only, so "abc" is refused by the validator.
        Edit2->setValidator(new QIntValidator(0, 99, Edit2));
        // Digits, at most three, and a change handler that keeps the number at 11 or less.
        Edit5 = add(new QLineEdit, "Edit5");
        Edit5->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), Edit5));
        Edit5->setMaxLength(3);
        // The handler runs on each change. "15" becomes "11", while "1x" and "1234" are stopped by
        // the validator and the three-character limit first.
        QObject::connect(Edit5, &QLineEdit::textChanged, Edit5, [this] {
            if (Edit5->text().toInt() > 11) Edit5->setText("11");
        });
        Edit3 = add(new QLineEdit("fixed"), "Edit3");
        // Read-only, so any step that writes it is refused with "read-only".
        Edit3->setReadOnly(true);
        SpinEdit1 = add(new QSpinBox, "SpinEdit1");
        // A value outside 0..10, such as 11, is refused with "out of range (0 to 10)".
        SpinEdit1->setRange(0, 10);
        Edit4 = add(new QLineEdit, "Edit4");
        UpDown1 = add(new vcl::TUpDown, "UpDown1");
        // The range is 1..1000. Because the up-down is associated with Edit4, a new position is
        // written into Edit4 as text: UpDown1=250 leaves "250".
        UpDown1->SetRange(1, 1000);
        UpDown1->SetAssociate(Edit4);
        UpDown1->SetPosition(1);
        CheckBox1 = add(new QCheckBox("Check"), "CheckBox1");
        // RadioGroup1 is a plain group box whose three buttons are found as its children.
        // RadioGroup1=1 checks the second button. The first starts checked, so RadioButton1=0,
        // which would clear it, is refused.
        RadioGroup1 = add(new QGroupBox("Group"), "RadioGroup1");
        auto* radios = new QVBoxLayout(RadioGroup1);
        for (const char* n : {"RadioButton1", "RadioButton2", "RadioButton3"}) {
            auto* r = new QRadioButton(n, RadioGroup1);
            r->setObjectName(n);
            radios->addWidget(r);
            Radios.push_back(r);
        }
        Radios[0]->setChecked(true);
        // A vcl::TRadioGroup with two items, used to show that its index takes no sign either.
        RadioGroup2 = add(new vcl::TRadioGroup, "RadioGroup2");
        RadioGroup2->SetItems({"First", "Second"});
        ComboBox1 = add(new QComboBox, "ComboBox1");
        // Three entries, with index 0 current at the start. ComboBox1=0 still fires activated
        // once, because the step chooses the entry rather than only setting the index.
        ComboBox1->addItems({"None", "One", "Two"});
        ListView1 = add(new vcl::TListView, "ListView1");
        // Rows 0..4 have a check box in the first column. A width of -1 is passed for the second
        // column.
        ListView1->SetCheckboxes(true);
        ListView1->AddColumn("On", 30);
        ListView1->AddColumn("Name", -1);
        for (int i = 0; i < 5; ++i) ListView1->Add()->SetSubItem(0, QString("row %1").arg(i));
        // Records a row only when it becomes selected, not when it is deselected.
        ListView1->OnSelectItem = [this](QObject*, vcl::TListItem* item, bool selected) {
            if (selected) selectedRows.push_back(item->Index());
        };
        ListView1->OnDblClick = [this](QObject*) { ++listDblClicks; };
        TreeView1 = add(new vcl::TTreeView, "TreeView1");
        // State image 0 is a null pixmap, 1 is white (off) and 2 is black (on).
        QPixmap off(16, 16), on(16, 16);
        off.fill(Qt::white);
        on.fill(Qt::black);
        TreeView1->SetStateImages({QPixmap(), off, on});
        // Index 0 is the group, which has no state index. Alpha, Beta and Gamma are indexes 1 to
        // 3, each starting at state 1, so TreeView1.check=0:1 is refused because node 0 has no
        // check mark.
        vcl::TTreeNode* group = TreeView1->AddChild(nullptr, "Group");
        for (const char* n : {"Alpha", "Beta", "Gamma"})
            TreeView1->AddChild(group, n)->SetStateIndex(1);
        // As the cheats window does: a click on the state icon toggles it.
        TreeView1->OnClick = [this](QObject*) {
            // Every click is counted. Only a click that lands on a state icon toggles it: 1
            // becomes 2, and any other value becomes 1. A click on a label therefore leaves the
            // state alone.
            ++treeClicks;
            const QPoint at = TreeView1->CursorPos();
            if (!(TreeView1->GetHitTestInfoAt(at.x(), at.y()) & vcl::htOnStateIcon)) return;
            if (vcl::TTreeNode* n = TreeView1->GetNodeAt(at.x(), at.y()))
                n->SetStateIndex(n->StateIndex() == 1 ? 2 : 1);
        };
        TreeView1->OnDblClick = [this](QObject*) { ++treeDblClicks; };
        ListBox1 = add(new QListWidget, "ListBox1");
        ListBox1->addItems({"a", "b", "c", "d"});
        // Without the user-checkable flag, ListBox1.check is refused with "row 1 has no check
        // box".
        for (int i = 0; i < ListBox1->count(); ++i)  // a list box has no check boxes
            ListBox1->item(i)->setFlags(ListBox1->item(i)->flags() & ~Qt::ItemIsUserCheckable);
        ListBox2 = add(new QListWidget, "ListBox2");
        ListBox2->addItems({"a", "b", "c", "d"});
        // Several rows may be selected. list2Changes counts itemSelectionChanged, and "3,1" counts
        // one, so a multi-row step changes the selection in one batch.
        ListBox2->setSelectionMode(QAbstractItemView::ExtendedSelection);
        connect(ListBox2, &QListWidget::itemSelectionChanged, this, [this] { ++list2Changes; });
        Memo1 = add(new QPlainTextEdit("old\ntext"), "Memo1");
        // Counts text changes. A Memo1 step is expected to count one.
        connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { ++memoChanged; });
        Memo2 = add(new QPlainTextEdit("fixed"), "Memo2");
        Memo2->setReadOnly(true);
        Label1 = add(new QLabel("label"), "Label1");
        Hidden1 = add(new QLineEdit, "Hidden1");
        // Hidden, so steps on it are refused with "the control is hidden".
        Hidden1->hide();
        Button1 = add(new QPushButton("Count"), "Button1");
        Button2 = add(new QPushButton("Off"), "Button2");
        // Disabled, so press Button2 is refused.
        Button2->setEnabled(false);
        Button3 = add(new QPushButton("Nested"), "Button3");
        Button4 = add(new QPushButton("Yes"), "Button4");
        // With autoDefault off, none of these buttons becomes the dialog's default button when it
        // takes focus.
        for (QPushButton* b : {Button1, Button2, Button3, Button4}) b->setAutoDefault(false);

        connect(Edit1, &QLineEdit::textEdited, this, [this] { ++edited; });
        connect(Edit1, &QLineEdit::textChanged, this, [this] { ++changed; });
        connect(Edit1, &QLineEdit::editingFinished, this, [this] { ++finished; });
        connect(SpinEdit1, &QSpinBox::valueChanged, this, [this] { ++spinChanged; });
        UpDown1->OnChangingEx = [this](QObject*, bool&, int, vcl::TUpDownDirection) { ++changing; };
        connect(CheckBox1, &QCheckBox::clicked, this, [this] { ++checkClicks; });
        connect(ComboBox1, &QComboBox::activated, this, [this] { ++activated; });
        connect(Button1, &QPushButton::clicked, this, [this] { ++button1Clicks; });
        // Closes with mrYes, a result that AnswerDialog hands back unchanged.
        connect(Button4, &QPushButton::clicked, this, [this] { done(vcl::mrYes); });
        // Opens a second Form modally through the application. With the answering driver
        // installed, it takes the next queued answer. Its result and text are copied out before
        // inner is destroyed at the end of the lambda.
        connect(Button3, &QPushButton::clicked, this, [this] {
            Form inner("TFormInner");
            nestedResult = vcl::Application().ShowModal(inner);
            nestedText = inner.Edit1->text();
        });
        resize(400, 900);
    }
    // Runs before QDialog's destructor deletes the child widgets, so the up-down is detached from
    // Edit4 while both still exist.
    ~Form() override { UpDown1->SetAssociate(nullptr); }

    // Counts cancels. A dialog that the steps left open is rejected exactly once.
    void reject() override {
        ++rejects;
        QDialog::reject();
    }

    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Hidden1;
    QSpinBox* SpinEdit1;
    vcl::TUpDown* UpDown1;
    QCheckBox* CheckBox1;
    QGroupBox* RadioGroup1;
    vcl::TRadioGroup* RadioGroup2;
    std::vector<QRadioButton*> Radios;
    QComboBox* ComboBox1;
    vcl::TListView* ListView1;
    vcl::TTreeView* TreeView1;
    QListWidget *ListBox1, *ListBox2;
    QPlainTextEdit *Memo1, *Memo2;
    QLabel* Label1;
    QPushButton *Button1, *Button2, *Button3, *Button4;

    // All counters start at zero with each new Form.
    int edited = 0, changed = 0, finished = 0, spinChanged = 0, changing = 0, checkClicks = 0,
        activated = 0, button1Clicks = 0, listDblClicks = 0, treeClicks = 0, treeDblClicks = 0,
        rejects = 0, list2Changes = 0, memoChanged = 0;
    std::vector<int> selectedRows;
    // Stays -1 until Button3's nested dialog returns.
    int nestedResult = -1;
    QString nestedText;
};

// The application's own answering driver answers every dialog, so nothing waits for a person.
class StepsTest : public ::testing::Test {
  protected:
    // The driver is installed before the form exists. Its notes, which are the lines it reports
    // about failed or misfitting answers, are collected for the checks.
    void SetUp() override {
        vcl::Application().SetTestDriver(&driver);
        driver.OnNote = [this](const QString& line) { notes.push_back(line.toStdString()); };
        form = std::make_unique<Form>();
    }
    // The form is destroyed while the driver is still installed, and only then is the driver
    // removed.
    void TearDown() override {
        form.reset();
        vcl::Application().SetTestDriver(nullptr);
    }

    // Runs the steps as a dialog's answer; returns the failing step's text (empty: none).
    std::string Answer(const QString& steps, int* result = nullptr) {
        // AnswerDialog returns the modal result and fills error only when a step fails.
        QString error;
        const int r = vcl::AnswerDialog(*form, Parse(steps), &error);
        if (result) *result = r;
        return error.toStdString();
    }

    AnsweringDriver driver;
    std::vector<std::string> notes;
    std::unique_ptr<Form> form;
};

// ---- each kind of control takes its value -------------------------------------------------

struct GoodCase {
    // name becomes the test's name, steps are the answer's text, and check inspects the form once
    // the dialog has closed.
    const char* name;
    const char* steps;
    std::function<void(Form&)> check;
};

class StepsTakeValues : public StepsTest, public ::testing::WithParamInterface<GoodCase> {};

// No good case presses OK, so each one leaves the dialog to be cancelled after its last step.
TEST_P(StepsTakeValues, AsAUserWould) {
    int result = 0;
    EXPECT_EQ(Answer(GetParam().steps, &result), "");
    // Nothing closed the dialog: it was cancelled after its last step.
    EXPECT_EQ(result, vcl::mrCancel);
    EXPECT_EQ(form->rejects, 1);
    EXPECT_FALSE(form->isVisible());
    GetParam().check(*form);
}

const GoodCase kGoodCases[] = {
    {"LineEditText", "Edit1=Hello = world ",
     [](Form& f) {
         // The value is everything after the first '=', kept verbatim, including the inner "= "
         // and the trailing blank.
         EXPECT_EQ(f.Edit1->text(), "Hello = world ");
         // One textEdited and one editingFinished: the whole text arrives as a single user edit.
         EXPECT_EQ(f.edited, 1);
         EXPECT_GE(f.changed, 1);
         EXPECT_EQ(f.finished, 1);
     }},
    {"LineEditEmptied", "Edit1=",
     [](Form& f) {
         EXPECT_EQ(f.Edit1->text(), "");
         EXPECT_EQ(f.edited, 1);
     }},
    {"LineEditWithValidator", "Edit2=42", [](Form& f) { EXPECT_EQ(f.Edit2->text(), "42"); }},
    {"LineEditRewrittenByItsChangeHandler", "Edit5=15",
     [](Form& f) { EXPECT_EQ(f.Edit5->text(), "11"); }},
    {"SpinEdit", "SpinEdit1=7",
     [](Form& f) {
         // One valueChanged for the jump from 0 to 7.
         EXPECT_EQ(f.SpinEdit1->value(), 7);
         EXPECT_EQ(f.spinChanged, 1);
     }},
    {"UpDownWritesItsEdit", "UpDown1=250",
     [](Form& f) {
         // OnChangingEx fires once for the move from 1 to 250, and the position is written into
         // Edit4.
         EXPECT_EQ(f.UpDown1->Position(), 250);
         EXPECT_EQ(f.Edit4->text(), "250");
         EXPECT_EQ(f.changing, 1);
     }},
    {"CheckBoxClickedOn", "CheckBox1=1",
     [](Form& f) {
         // The box starts unchecked, so "1" clicks it once.
         EXPECT_TRUE(f.CheckBox1->isChecked());
         EXPECT_EQ(f.checkClicks, 1);
     }},
    {"CheckBoxAlreadyOff", "CheckBox1=0",
     [](Form& f) {
         // It is already unchecked, so "0" clicks nothing: a click happens only when the state
         // must change.
         EXPECT_FALSE(f.CheckBox1->isChecked());
         EXPECT_EQ(f.checkClicks, 0);
     }},
    {"RadioButton", "RadioButton3=1",
     [](Form& f) {
         // Checking the third button clears the first, which started checked.
         EXPECT_TRUE(f.Radios[2]->isChecked());
         EXPECT_FALSE(f.Radios[0]->isChecked());
     }},
    {"RadioGroupByIndex", "RadioGroup1=1", [](Form& f) { EXPECT_TRUE(f.Radios[1]->isChecked()); }},
    {"ComboBoxByIndex", "ComboBox1=2",
     [](Form& f) {
         // Index 2 is chosen and activated fires once.
         EXPECT_EQ(f.ComboBox1->currentIndex(), 2);
         EXPECT_EQ(f.activated, 1);
     }},
    {"ComboBoxSameIndexStillChosen", "ComboBox1=0", [](Form& f) { EXPECT_EQ(f.activated, 1); }},
    {"ListViewSelectsRow", "ListView1=3",
     [](Form& f) {
         // Row 3 becomes the selected item, and OnSelectItem saw only row 3.
         ASSERT_NE(f.ListView1->Selected(), nullptr);
         EXPECT_EQ(f.ListView1->Selected()->Index(), 3);
         EXPECT_EQ(f.selectedRows, std::vector<int>{3});
     }},
    {"ListViewChecksRow", "ListView1.check=2:1",
     [](Form& f) {
         // Only row 2 is ticked. Row 1 stays as it was.
         EXPECT_TRUE(f.ListView1->Item(2)->Checked());
         EXPECT_FALSE(f.ListView1->Item(1)->Checked());
     }},
    {"ListViewUnchecksRow", "ListView1.check=2:1\nListView1.check=2:0",
     [](Form& f) { EXPECT_FALSE(f.ListView1->Item(2)->Checked()); }},
    {"ListViewDoubleClicksRow", "ListView1.dblclick=4",
     [](Form& f) {
         // One double click, on row 4, which also selects it. Its check box stays clear.
         EXPECT_EQ(f.listDblClicks, 1);
         EXPECT_EQ(f.ListView1->Selected()->Index(), 4);
         // The double click is not on the check box.
         EXPECT_FALSE(f.ListView1->Item(4)->Checked());
     }},
    {"TreeViewClicksNodeLabel", "TreeView1=2",
     [](Form& f) {
         // Node 2 (Beta) is clicked on its label. It becomes selected and counts one click, and
         // its state stays 1 because the handler toggles only on the icon.
         EXPECT_EQ(f.TreeView1->Selected(), f.TreeView1->Item(2));
         EXPECT_EQ(f.treeClicks, 1);
         EXPECT_EQ(f.TreeView1->Item(2)->StateIndex(), 1);
     }},
    {"TreeViewClicksStateIcon", "TreeView1.check=1:1",
     [](Form& f) {
         // The click lands on node 1's state icon, so the handler toggles it from 1 to 2.
         EXPECT_EQ(f.TreeView1->Item(1)->StateIndex(), 2);
         EXPECT_EQ(f.treeClicks, 1);
     }},
    {"TreeViewCheckAlreadyOffNoClick", "TreeView1.check=3:0",
     [](Form& f) {
         // Node 3 is already off (state 1), so "0" needs no click.
         EXPECT_EQ(f.TreeView1->Item(3)->StateIndex(), 1);
         EXPECT_EQ(f.treeClicks, 0);
     }},
    {"TreeViewDoubleClicksNode", "TreeView1.dblclick=3",
     [](Form& f) {
         // The double click selects node 3 and fires OnDblClick once.
         EXPECT_EQ(f.treeDblClicks, 1);
         EXPECT_EQ(f.TreeView1->Selected(), f.TreeView1->Item(3));
     }},
    {"ListBoxSelectsRow", "ListBox1=3", [](Form& f) { EXPECT_EQ(f.ListBox1->currentRow(), 3); }},
    {"ListBoxSelectsSeveralRows", "ListBox2=3,1",
     [](Form& f) {
         // "3,1" selects rows 1 and 3, leaves row 1 current, and emits a single selection change.
         EXPECT_EQ(SelectedRows(*f.ListBox2), (std::vector<int>{1, 3}));
         EXPECT_EQ(f.ListBox2->currentRow(), 1);
         EXPECT_EQ(f.list2Changes, 1);
     }},
    {"ListBoxSeveralRowsReplaceTheSelection", "ListBox2=0,2\nListBox2=1",
     [](Form& f) { EXPECT_EQ(SelectedRows(*f.ListBox2), std::vector<int>{1}); }},
    {"ListBoxOneRowOfSeveral", "ListBox2=2\nListBox2=0,3",
     [](Form& f) {
         // The second step replaces the first step's selection of row 2.
         EXPECT_EQ(SelectedRows(*f.ListBox2), (std::vector<int>{0, 3}));
     }},
    {"MemoTakesEscapedLineBreaks", R"(Memo1=two\nlines = C:\\games\\)",
     [](Form& f) {
         EXPECT_EQ(f.Memo1->toPlainText(), "two\nlines = C:\\games\\");
         EXPECT_EQ(f.Memo1->document()->blockCount(), 2);
         EXPECT_EQ(f.memoChanged, 1);
         EXPECT_FALSE(f.Memo1->document()->isUndoAvailable());
     }},
    {"MemoEmptied", "Memo1=", [](Form& f) { EXPECT_EQ(f.Memo1->toPlainText(), ""); }},
    // Through the clipboard, as Ctrl+A and Ctrl+C, then Ctrl+A and Ctrl+V elsewhere.
    {"MemoCopiedIntoAnother", "Memo2.copy=all\nMemo1.paste=all",
     [](Form& f) {
         // Memo2's whole text goes through the clipboard into Memo1, and Memo2 keeps its own text.
         EXPECT_EQ(QGuiApplication::clipboard()->text(), "fixed");
         EXPECT_EQ(f.Memo1->toPlainText(), "fixed");
         EXPECT_EQ(f.Memo2->toPlainText(), "fixed");
     }},
    {"PressButton", "press Button1", [](Form& f) { EXPECT_EQ(f.button1Clicks, 1); }},
    {"SeveralStepsCrLfAndBlankLines", "Edit1=x\r\n\r\n  \nCheckBox1=1\r\npress Button1\n",
     [](Form& f) {
         // CRLF line ends, empty lines and blank-only lines are skipped, so three steps run.
         EXPECT_EQ(f.Edit1->text(), "x");
         EXPECT_TRUE(f.CheckBox1->isChecked());
         EXPECT_EQ(f.button1Clicks, 1);
     }},
};

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Controls, StepsTakeValues, ::testing::ValuesIn(kGoodCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a step that cannot be done fails with a clear error, and the dialog is cancelled -----

struct BadCase {
    // error needs only to appear somewhere within the failure text.
    const char* name;
    const char* steps;
    const char* error;  // part of the error text
};

class StepsRefuse : public StepsTest, public ::testing::WithParamInterface<BadCase> {};

// Every failure text begins with "step ", and the dialog is still cancelled and closed.
TEST_P(StepsRefuse, WithAClearError) {
    int result = 0;
    const std::string error = Answer(GetParam().steps, &result);
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
    EXPECT_EQ(error.rfind("step ", 0), 0u) << error;
    EXPECT_EQ(result, vcl::mrCancel);
    EXPECT_FALSE(form->isVisible());
}

// "-0" and "+1" would read as numbers, yet every index form refuses a sign, in single indexes,
// INDEX:FLAG pairs and comma lists alike.
const BadCase kBadCases[] = {
    {"UnknownControl", "Nope1=3", "no control of that name"},
    {"UnknownButton", "press Nope1", "no button of that name"},
    {"PressNoButton", "press Edit1", "is no button"},
    {"SpinNotANumber", "SpinEdit1=seven", "no whole number"},
    {"SpinWithBlank", "SpinEdit1= 7", "no whole number"},
    {"SpinOutOfRange", "SpinEdit1=11", "out of range (0 to 10)"},
    {"UpDownOutOfRange", "UpDown1=0", "out of range (1 to 1000)"},
    {"CheckBoxNotAFlag", "CheckBox1=yes", "takes 0 or 1"},
    {"RadioButtonCleared", "RadioButton1=0", "cleared by choosing another"},
    {"RadioGroupOutOfRange", "RadioGroup1=3", "no button 3 (there are 3)"},
    {"ComboOutOfRange", "ComboBox1=3", "no entry 3 (there are 3)"},
    {"ComboNegative", "ComboBox1=-1", "no index"},
    // An index takes no sign, in any form of step: "-0" is not row 0.
    {"ComboSigned", "ComboBox1=-0", "the value is no index: an index takes no sign"},
    {"RadioGroupSigned", "RadioGroup1=-0", "the value is no index: an index takes no sign"},
    {"ItemIndexSigned", "RadioGroup2=-0", "the value is no index: an index takes no sign"},
    {"ListViewRowSigned", "ListView1=-0", "no row index: an index takes no sign"},
    {"ListViewCheckSigned", "ListView1.check=-0:1", "INDEX:1: an index takes no sign"},
    {"ListViewDoubleClickSigned", "ListView1.dblclick=-0", "no index: an index takes no sign"},
    {"TreeNodeSigned", "TreeView1=-1", "no node index: an index takes no sign"},
    {"TreeCheckSigned", "TreeView1.check=-1:1", "INDEX:1: an index takes no sign"},
    {"TreeDoubleClickSigned", "TreeView1.dblclick=-0", "no index: an index takes no sign"},
    {"ListBoxRowSigned", "ListBox1=-0", "no row index: an index takes no sign"},
    {"ListBoxRowPlusSigned", "ListBox1=+1", "no row index: an index takes no sign"},
    {"SeveralRowsFirstSigned", "ListBox2=-0,1", "(I,J,...): an index takes no sign"},
    {"SeveralRowsPaddedSigned", "ListBox2=-00,01", "(I,J,...): an index takes no sign"},
    {"SeveralRowsLaterSigned", "ListBox2=1,-0", "(I,J,...): an index takes no sign"},
    {"ListViewRowOutOfRange", "ListView1=5", "no row 5 (there are 5)"},
    {"ListViewCheckNoFlag", "ListView1.check=2", "INDEX:0 or INDEX:1"},
    {"ListViewCheckBadFlag", "ListView1.check=2:2", "INDEX:0 or INDEX:1"},
    {"ListBoxHasNoCheckBoxes", "ListBox1.check=1:1", "row 1 has no check box"},
    {"TreeGroupHasNoCheckMark", "TreeView1.check=0:1", "node 0 has no check mark"},
    {"TreeNodeOutOfRange", "TreeView1=4", "no node 4 (there are 4)"},
    {"UnknownPart", "ListView1.sort=1", "no part \"sort\""},
    {"ValidatorRefuses", "Edit2=abc", "does not take this text"},
    {"ValidatorRefusesBeforeTheChangeHandler", "Edit5=1x", "does not take this text"},
    {"LengthLimitRefuses", "Edit5=1234", "does not take this text"},
    {"ReadOnlyEdit", "Edit3=x", "read-only"},
    {"HiddenControl", "Hidden1=x", "the control is hidden"},
    {"DisabledButton", "press Button2", "the button is disabled"},
    {"LabelTakesNoValue", "Label1=x", "a QLabel takes no value"},
    {"ButtonTakesNoValue", "Button1=1", "press it"},
    {"CheckOnAnEdit", "Edit1.check=0:1", "has no check marks"},
    {"SeveralRowsInASingleSelectionList", "ListBox1=1,2", "lets only one row be selected"},
    {"SeveralRowsOneTwice", "ListBox2=1,3,1", "row 1 is given twice"},
    {"SeveralRowsOneOutOfRange", "ListBox2=1,4", "no row 4 (there are 4)"},
    {"SeveralRowsEmptyEntry", "ListBox2=1,", "no list of row indexes"},
    {"SeveralRowsWithBlank", "ListBox2=1, 2", "no list of row indexes"},
    {"MemoUnknownEscape", R"(Memo1=a\tb)", "only the escapes"},
    {"MemoTrailingBackslash", R"(Memo1=a\)", "only the escapes"},
    {"ReadOnlyMemo", "Memo2=x", "the memo is read-only"},
    {"PasteIntoAReadOnlyMemo", "Memo2.paste=all", "the memo is read-only"},
    {"CopyOfAPart", "Memo1.copy=3", "the memo's clipboard steps take all"},
    {"CopyFromNoMemo", "Edit1.copy=all", "the control is no memo"},
};

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Controls, StepsRefuse, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Step 2 fails and step 3 never runs. Step 1's "first" stays in the edit.
TEST_F(StepsTest, AFailingStepStopsTheRestButKeepsWhatCameBefore) {
    const std::string error = Answer("Edit1=first\nNope1=1\nEdit1=second");
    EXPECT_NE(error.find("step 2 \"Nope1=1\""), std::string::npos) << error;
    EXPECT_EQ(form->Edit1->text(), "first");
}

// A refused step changes nothing. "1,9" leaves rows 0 and 2 selected, and "bad\x" leaves "kept" in
// the memo.
TEST_F(StepsTest, ARefusedSelectionLeavesTheListAsItWas) {
    Answer("ListBox2=0,2\nListBox2=1,9");
    EXPECT_EQ(SelectedRows(*form->ListBox2), (std::vector<int>{0, 2}));
    Answer("Memo1=kept\nMemo1=bad\\x");
    EXPECT_EQ(form->Memo1->toPlainText(), "kept");
}

// Each step's characters would otherwise stay in the edit's undo history for the window's life.
TEST_F(StepsTest, EditsKeepNoUndoHistory) {
    // Two writes, one of them 1000 characters long, leave no undo history. The edit is still
    // marked as modified.
    const QString longText(1000, 'x');
    EXPECT_EQ(Answer("Edit1=" + longText + "\nEdit1=second"), "");
    EXPECT_EQ(form->Edit1->text(), "second");
    EXPECT_FALSE(form->Edit1->isUndoAvailable());
    EXPECT_TRUE(form->Edit1->isModified());
}

TEST_F(StepsTest, DisabledControlIsRefused) {
    // A disabled combo box refuses the step and keeps index 0.
    form->ComboBox1->setEnabled(false);
    EXPECT_NE(Answer("ComboBox1=1").find("the control is disabled"), std::string::npos);
    EXPECT_EQ(form->ComboBox1->currentIndex(), 0);
}

// ---- closing the dialog ---------------------------------------------------------------------

TEST_F(StepsTest, PressOkAndCancelCloseWithThatResult) {
    // "press ok" closes with mrOk without passing through reject. "press cancel" goes through
    // reject, which counts it.
    int result = 0;
    EXPECT_EQ(Answer("Edit1=x\npress ok", &result), "");
    EXPECT_EQ(result, vcl::mrOk);
    EXPECT_EQ(form->rejects, 0);
    EXPECT_EQ(Answer("press cancel", &result), "");
    EXPECT_EQ(result, vcl::mrCancel);
    EXPECT_EQ(form->rejects, 1);
}

TEST_F(StepsTest, AButtonThatClosesWithItsOwnResultKeepsIt) {
    // A button that calls done(mrYes) decides the result itself.
    int result = 0;
    EXPECT_EQ(Answer("press Button4", &result), "");
    EXPECT_EQ(result, vcl::mrYes);
}

TEST_F(StepsTest, AStepAfterTheDialogClosedFailsAndTheResultStands) {
    // Once "press ok" has closed the dialog, the next step fails with "the window has closed". The
    // result stays mrOk and Edit1 keeps "abc".
    int result = 0;
    const std::string error = Answer("press ok\nEdit1=late", &result);
    EXPECT_NE(error.find("the window has closed"), std::string::npos) << error;
    EXPECT_EQ(result, vcl::mrOk);
    EXPECT_EQ(form->Edit1->text(), "abc");
}

TEST_F(StepsTest, NoStepsCancelsTheDialog) {
    // An empty answer parses to no steps, and the dialog is cancelled through reject.
    int result = 0;
    EXPECT_EQ(Answer("", &result), "");
    EXPECT_EQ(result, vcl::mrCancel);
    EXPECT_EQ(form->rejects, 1);
}

// ---- parsing ------------------------------------------------------------------------------

struct ParseCase {
    // error is a fragment of the parser's message, which names the line.
    const char* name;
    const char* text;
    const char* error;
};

class StepsDoNotParse : public ::testing::TestWithParam<ParseCase> {};

// A text that fails to parse yields an empty optional together with the error.
TEST_P(StepsDoNotParse, NamingTheLine) {
    QString error;
    EXPECT_FALSE(vcl::ParseSteps(GetParam().text, &error));
    EXPECT_NE(error.toStdString().find(GetParam().error), std::string::npos) << error.toStdString();
}

// The first case shows the form of the message: the 1-based line number, the line in quotes, then
// the reason.
const ParseCase kParseCases[] = {
    {"NoEquals", "Edit1=1\nEdit1", "line 2 \"Edit1\": a step is CONTROL=VALUE or press NAME"},
    {"NoControl", "=3", "no control name"},
    {"BlankInName", "Edit 1=3", "no control name"},
    {"EmptyPart", "ListView1.=1", "no part name"},
    {"PressAlone", "press", "press needs"},
    {"PressTwoWords", "press Button1 now", "press needs"},
};

INSTANTIATE_TEST_SUITE_P(Lines, StepsDoNotParse, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A long line quoted in the error is cut between characters: no lone surrogate, no emoji or
// accented letter split from its parts.
struct QuoteCase {
    const char* name;
    QString line;   // a line that is no step (no '=')
    QString quote;  // what the error quotes of it
};
void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.name; }

const QString kGrin = QString::fromUtf8("\xF0\x9F\x98\x80");  // U+1F600, two units
const QString kAcute = QString::fromUtf8("e\xCC\x81");        // e and a combining acute
const QString kFlag =
    QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");  // two regional letters

class StepsQuoteLongLines : public ::testing::TestWithParam<QuoteCase> {};

// The quote is checked by its prefix, and the whole error must be valid UTF-16.
TEST_P(StepsQuoteLongLines, CutBetweenCharacters) {
    QString error;
    ASSERT_FALSE(vcl::ParseSteps(GetParam().line, &error));
    const QString expected = "line 1 \"" + GetParam().quote + "\": ";
    EXPECT_TRUE(error.startsWith(expected)) << error.toStdString();
    // No surrogate without its partner.
    EXPECT_TRUE(error.isValidUtf16()) << error.toStdString();
}

// Lines of up to 80 units are quoted whole. A longer line keeps at most 77 units plus "...", so
// 100 'a's give 77. A character is dropped whole when it would cross that limit: 76 'a's plus a
// two-unit character keep only the 76.
INSTANTIATE_TEST_SUITE_P(
    Lines, StepsQuoteLongLines,
    ::testing::Values(
        QuoteCase{"ShortLineWhole", QString(80, 'a'), QString(80, 'a')},
        QuoteCase{"AsciiCut", QString(100, 'a'), QString(77, 'a') + "..."},
        // The emoji would have its first half as the 77th unit: it goes whole.
        QuoteCase{"EmojiAcrossTheCutGoes", QString(76, 'a') + kGrin + QString(10, 'b'),
                  QString(76, 'a') + "..."},
        QuoteCase{"EmojiBeforeTheCutStays", QString(75, 'a') + kGrin + QString(10, 'b'),
                  QString(75, 'a') + kGrin + "..."},
        // A letter and its combining mark are one character.
        QuoteCase{"CombiningMarkStaysWithItsLetter", QString(76, 'a') + kAcute + QString(10, 'b'),
                  QString(76, 'a') + "..."},
        QuoteCase{"FlagGoesWhole", QString(75, 'a') + kFlag + QString(10, 'b'),
                  QString(75, 'a') + "..."}),
    [](const auto& info) { return std::string(info.param.name); });

// kMaxSteps + 1 lines are one line past the bound and are refused with "more than".
TEST(StepsParse, TooManyStepsAreRefused) {
    QString text;
    for (int i = 0; i <= vcl::kMaxSteps; ++i) text += "press Button1\n";
    QString error;
    EXPECT_FALSE(vcl::ParseSteps(text, &error));
    EXPECT_NE(error.toStdString().find("more than"), std::string::npos);
}

// Blank lines count toward the bound too, so a flood of line feeds is refused before it is
// taken apart; a last line feed ends the last line and makes none of its own.
struct LineCountCase {
    const char* name;
    int steps;         // lines "press Button1"
    int blanks;        // empty lines after them
    const char* tail;  // after those, without a line feed
    bool taken;
};
void PrintTo(const LineCountCase& c, std::ostream* os) { *os << c.name; }

class StepsLineBound : public ::testing::TestWithParam<LineCountCase> {};

// The text is built as steps step lines, then blanks empty lines, then tail with no final line
// feed.
TEST_P(StepsLineBound, CountsEveryLine) {
    const LineCountCase& c = GetParam();
    QString text;
    for (int i = 0; i < c.steps; ++i) text += "press Button1\n";
    text += QString(c.blanks, '\n');
    text += c.tail;
    QString error;
    const auto steps = vcl::ParseSteps(text, &error);
    EXPECT_EQ(steps.has_value(), c.taken) << error.toStdString();
    if (steps) {
        EXPECT_EQ(steps->size(), static_cast<std::size_t>(c.steps));
    } else {
        EXPECT_EQ(error.toStdString(), "more than " + std::to_string(vcl::kMaxSteps) + " lines");
    }
}

// A short name for the bound in the table below.
constexpr int kMax = vcl::kMaxSteps;

// kMax steps with a final line feed make kMax lines and are taken. 10 steps plus kMax-10 blank
// lines also make kMax. kMax+1 blank lines, 1 step plus kMax blank lines, and kMax blank lines
// plus an unended "press ok" each make kMax+1 lines and are refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, StepsLineBound,
    ::testing::Values(LineCountCase{"AsManyStepsAsTheBound", kMax, 0, "", true},
                      LineCountCase{"StepsAndBlanksUpToTheBound", 10, kMax - 10, "", true},
                      LineCountCase{"BlankLinesPastTheBound", 0, kMax + 1, "", false},
                      LineCountCase{"StepsAndBlanksPastTheBound", 1, kMax, "", false},
                      LineCountCase{"AnUnendedLinePastTheBound", 0, kMax, "press ok", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StepsParse, PartsAndValuesAreSplitAtTheFirstEquals) {
    const auto steps = Parse("ListView1.check=2:1\nEdit1=a=b");
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].control, "ListView1");
    EXPECT_EQ(steps[0].part, "check");
    EXPECT_EQ(steps[0].value, "2:1");
    EXPECT_EQ(steps[1].value, "a=b");
    EXPECT_EQ(steps[1].line, 2);
}

// ---- the answering driver ---------------------------------------------------------------------

TEST_F(StepsTest, APressThatOpensADialogGivesItTheNextAnswer) {
    // The listener records each shown window as "dialog NAME". token identifies the listener so
    // that it can be removed.
    std::vector<std::string> shown;
    int token = 0;
    vcl::Application().SetShownListener(
        &token, [&](const QString& what) { shown.push_back(what.toStdString()); });
    // Answers are taken in order. The outer form takes the first, and its "press Button3" opens
    // the inner form, which takes the second. Afterwards the outer form's "press ok" runs.
    ASSERT_TRUE(driver.Queue("dialog\nEdit1=outer\npress Button3\npress ok"));
    ASSERT_TRUE(driver.Queue("dialog\nEdit1=inner\npress ok"));
    const int result = vcl::Application().ShowModal(*form);
    vcl::Application().RemoveShownListener(&token);
    EXPECT_EQ(result, vcl::mrOk);
    EXPECT_EQ(form->nestedResult, vcl::mrOk);
    EXPECT_EQ(form->nestedText, "inner");
    EXPECT_EQ(form->Edit1->text(), "outer");
    EXPECT_EQ(shown, (std::vector<std::string>{"dialog TFormTest", "dialog TFormInner"}));
    EXPECT_TRUE(driver.Empty());
    EXPECT_TRUE(notes.empty());
}

// With no answer queued, the inner dialog is cancelled, and the outer answer continues to its
// "press ok".
TEST_F(StepsTest, ANestedDialogWithoutAnAnswerIsCancelled) {
    ASSERT_TRUE(driver.Queue("dialog\npress Button3\npress ok"));
    EXPECT_EQ(vcl::Application().ShowModal(*form), vcl::mrOk);
    EXPECT_EQ(form->nestedResult, vcl::mrCancel);
}

// The note names the dialog, then the failing step and its reason. The dialog ends cancelled.
TEST_F(StepsTest, AFailingStepIsNotedAndTheDialogCancelled) {
    ASSERT_TRUE(driver.Queue("dialog\nNope1=1\npress ok"));
    EXPECT_EQ(vcl::Application().ShowModal(*form), vcl::mrCancel);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "dialog TFormTest: step 1 \"Nope1=1\": no control of that name");
}

// The file answer is used up by the dialog it does not fit, which is cancelled with a note. The
// next ShowModal takes the dialog answer and closes with OK.
TEST_F(StepsTest, AnAnswerOfAnotherKindIsUsedUpAndTheDialogCancelled) {
    ASSERT_TRUE(driver.Queue("file /tmp/x"));
    ASSERT_TRUE(driver.Queue("dialog\npress ok"));
    EXPECT_EQ(vcl::Application().ShowModal(*form), vcl::mrCancel);
    EXPECT_EQ(notes, std::vector<std::string>{
                         "a file answer does not fit the dialog TFormTest; it was cancelled"});
    EXPECT_EQ(vcl::Application().ShowModal(*form), vcl::mrOk);
}

// answer is queued before the box is shown. noted says whether the driver is expected to report a
// misfit.
struct BoxCase {
    const char* name;
    const char* answer;  // null: none queued
    unsigned flags;
    int result;
    bool noted;
};

class BoxAnswers : public StepsTest, public ::testing::WithParamInterface<BoxCase> {};

// Whatever happens, the queued answer is used up.
TEST_P(BoxAnswers, TakeTheQueuedButton) {
    if (GetParam().answer) {
        ASSERT_TRUE(driver.Queue(GetParam().answer));
    }
    EXPECT_EQ(vcl::Application().MessageBox("Text", "Caption", GetParam().flags),
              GetParam().result);
    EXPECT_EQ(notes.size(), GetParam().noted ? 1u : 0u);
    EXPECT_TRUE(driver.Empty());
}

// "box N" chooses the button paired with it in these cases, such as box 7 giving IDNO. A button
// the box lacks, like "box 7" on an OK box, gives the default button and a note. "cancel" gives
// No, Cancel or OK depending on the box. With nothing queued the default button is given with no
// note.
const BoxCase kBoxCases[] = {
    {"NoOnAQuestion", "box 7", vcl::MB_YESNO | vcl::MB_ICONQUESTION, vcl::IDNO, false},
    {"YesOnAQuestion", "box 6", vcl::MB_YESNO, vcl::IDYES, false},
    {"CancelOnOkCancel", "box 2", vcl::MB_OKCANCEL, vcl::IDCANCEL, false},
    {"OkOnAnOkBox", "box 1", vcl::MB_OK, vcl::IDOK, false},
    {"NoOnAnOkBoxTakesTheDefault", "box 7", vcl::MB_OK, vcl::IDOK, true},
    {"CancelOnAQuestionIsNo", "cancel", vcl::MB_YESNO, vcl::IDNO, false},
    {"CancelOnOkCancelIsCancel", "cancel", vcl::MB_OKCANCEL, vcl::IDCANCEL, false},
    {"CancelOnAnOkBoxIsOk", "cancel", vcl::MB_OK, vcl::IDOK, false},
    {"FileAnswerTakesTheDefault", "file x", vcl::MB_YESNO, vcl::IDYES, true},
    {"NoneQueuedQuestionIsYes", nullptr, vcl::MB_YESNO, vcl::IDYES, false},
    {"NoneQueuedOkBoxIsOk", nullptr, vcl::MB_OK | vcl::MB_ICONERROR, vcl::IDOK, false},
};

INSTANTIATE_TEST_SUITE_P(Boxes, BoxAnswers, ::testing::ValuesIn(kBoxCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The file answer keeps its blanks, and "cancel" gives no file. "box 1" does not fit a colour
// dialog, so that dialog gives nothing, adds one note and uses the answer up, leaving "colour
// #000000" for the next colour dialog.
TEST_F(StepsTest, FileAndColourDialogsTakeTheirAnswers) {
    const vcl::FileDialogRequest open{vcl::FileDialogKind::Open, "Open save", "", "", ""};
    ASSERT_TRUE(driver.Queue("file /tmp/a b/save.sol"));
    ASSERT_TRUE(driver.Queue("cancel"));
    ASSERT_TRUE(driver.Queue("colour #00FF80"));
    ASSERT_TRUE(driver.Queue("box 1"));
    ASSERT_TRUE(driver.Queue("colour #000000"));
    EXPECT_EQ(vcl::Application().FileDialog(open), QString("/tmp/a b/save.sol"));
    EXPECT_EQ(vcl::Application().FileDialog(open), std::nullopt);
    EXPECT_EQ(vcl::Application().ColorDialog(Qt::white), QColor(0, 255, 128));
    EXPECT_EQ(vcl::Application().ColorDialog(Qt::white), std::nullopt);
    EXPECT_EQ(notes.size(), 1u);
    // The colour answer after the misfit is still there for the next one.
    EXPECT_EQ(vcl::Application().ColorDialog(Qt::white), QColor(0, 0, 0));
    EXPECT_EQ(vcl::Application().FileDialog(open), std::nullopt);  // none queued
}

struct AnswerTextCase {
    const char* name;
    const char* text;
    bool good;
};

class AnswerTexts : public ::testing::TestWithParam<AnswerTextCase> {};

// A refused text always comes with a non-empty error.
TEST_P(AnswerTexts, ParseOrAreRefused) {
    QString error;
    const auto a = vcl::ParseAnswer(GetParam().text, &error);
    EXPECT_EQ(a.has_value(), GetParam().good) << error.toStdString();
    if (!GetParam().good) {
        EXPECT_FALSE(error.isEmpty());
    }
}

// A box accepts only the IDs listed, with one blank and no more. A file needs a path. A colour
// needs # and six hex digits. Only "dialog" may be followed by step lines, and those lines must
// parse.
const AnswerTextCase kAnswerTexts[] = {
    {"BoxYes", "box 6", true},
    {"BoxTrailingLineFeed", "box 1\n", true},
    {"BoxAbortIsNoButtonHere", "box 3", false},
    {"BoxWithoutId", "box", false},
    {"BoxExtraBlank", "box  1", false},
    {"FileWithBlanks", "file /tmp/a b.txt", true},
    {"FileEmpty", "file ", false},
    {"Colour", "colour #a0B1c2", true},
    {"ColourName", "colour red", false},
    {"ColourShort", "colour #12345", false},
    {"Cancel", "cancel", true},
    {"CancelWithSteps", "cancel\nEdit1=1", false},
    {"DialogWithSteps", "dialog\nEdit1=3\npress ok", true},
    {"DialogWithoutSteps", "dialog", true},
    {"DialogBadStep", "dialog\nthis is no step", false},
    {"Unknown", "hello", false},
    {"Empty", "", false},
};

INSTANTIATE_TEST_SUITE_P(Texts, AnswerTexts, ::testing::ValuesIn(kAnswerTexts),
                         [](const auto& info) { return std::string(info.param.name); });

// Queue accepts kMaxQueued answers. The next one is refused with an error about queued answers,
// and the size stays at the bound.
TEST(AnsweringDriverQueue, IsBounded) {
    AnsweringDriver driver;
    for (std::size_t i = 0; i < AnsweringDriver::kMaxQueued; ++i)
        ASSERT_TRUE(driver.Queue("cancel"));
    QString error;
    EXPECT_FALSE(driver.Queue("cancel", &error));
    EXPECT_NE(error.toStdString().find("answers queued"), std::string::npos);
    EXPECT_EQ(driver.Size(), AnsweringDriver::kMaxQueued);
}

// ---- windows by name ---------------------------------------------------------------------

TEST(WindowNames, AreClassNamesOrTheObjectNameOfAQtClass) {
    // A class of the program is named by its class name. A plain QDialog is named by its object
    // name.
    TForm17 amount;
    EXPECT_EQ(vcl::WindowName(amount), "TForm17");
    QDialog plain;
    plain.setObjectName("TForm99");
    EXPECT_EQ(vcl::WindowName(plain), "TForm99");
}

// The first line names the window and the rest are steps. The result is empty on success and holds
// the error otherwise. A window counts only while it is shown, and running steps leaves it open. A
// missing name or a bad step gives an error.
TEST(WindowCommand, ActsOnAnOpenWindowOnly) {
    Form window("TForm98");
    EXPECT_EQ(vcl::RunWindowCommand("TForm98\nEdit1=x"), QString("no window TForm98 is open"));
    window.show();
    EXPECT_EQ(vcl::RunWindowCommand("TForm98\nEdit1=x\r\nCheckBox1=1"), std::nullopt);
    EXPECT_EQ(window.Edit1->text(), "x");
    EXPECT_TRUE(window.CheckBox1->isChecked());
    const auto bad = vcl::RunWindowCommand("TForm98\nNope1=1");
    ASSERT_TRUE(bad);
    EXPECT_NE(bad->toStdString().find("no control of that name"), std::string::npos);
    EXPECT_EQ(vcl::RunWindowCommand("TForm97\nEdit1=x"), QString("no window TForm97 is open"));
    EXPECT_TRUE(vcl::RunWindowCommand("TForm98\nthis is no step"));
    EXPECT_TRUE(vcl::RunWindowCommand(""));
    EXPECT_TRUE(window.isVisible());
}

}  // namespace
