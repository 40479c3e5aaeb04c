/*
 * Runs the cheat half of the Cheats window. Construction wires the tree, search box and button to
 * handlers, draws the state images, and reads the cheat files in the working directory into the
 * shared cheat map and the tree. Leaves carry state image 1 (off) or 2 (on), and switches go to
 * the patcher through TreeCheatNode adapters, which expose a node's text, children and state, with
 * the movie image reached through memory_. A challenge first switches everything off, writes its
 * stored values into the map's edit records, then switches its named cheats on through one
 * ChallengeSwitches, so pattern searches are shared.
 */
#include "cheats/cheats_window.h"

#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <cstdlib>
#include <ctime>

#include "base/movie_bridge.h"
#include "cheats/core/challenge.h"
#include "cheats/core/edit_values.h"
#include "cheats/edit_value_dialog.h"
#include "platform/vcl/application.h"
#include "platform/vcl/tree_view.h"
#include "platform/vcl/window_helpers.h"
#include "ui_cheats_window.h"

using namespace cheats;

TForm5* Form5 = nullptr;

namespace {

// Edit9KeyUp compares against this Windows virtual-key code for Enter.
constexpr int kVkReturn = 13;

// The Windows virtual-key code of a key event, for the keys that have the same code in both
// worlds (Enter, space, digits, letters); 0 for the rest.
int VirtualKey(const QKeyEvent& e) {
    const int key = e.key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return kVkReturn;
    // For space, digits and letters, Qt's key codes equal their ASCII codes, as the Windows
    // virtual keys do; for example, Qt::Key_A is 0x41. Lower-case letters report the upper-case
    // key.
    if (key == Qt::Key_Space || (key >= Qt::Key_0 && key <= Qt::Key_9) ||
        (key >= Qt::Key_A && key <= Qt::Key_Z))
        return key;
    return 0;
}

// A tree node as the patcher sees it.
class TreeCheatNode : public CheatNode {
  public:
    explicit TreeCheatNode(vcl::TTreeNode* node) : node_(node) {}
    std::string Text() const override { return node_->Text().toStdString(); }
    bool HasChildren() const override { return node_->HasChildren(); }
    int StateIndex() const override { return node_->StateIndex(); }
    void SetStateIndex(int index) override { node_->SetStateIndex(index); }

  private:
    vcl::TTreeNode* node_;
};

// Upper case for ASCII letters only, as the search compares.
std::string AsciiUpper(std::string s) {
    // Bytes outside a to z stay as they are, so non-ASCII text is compared byte for byte with case
    // counting.
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace

TForm5::TForm5(QWidget* parent, CheatMapType& cheats, ProcessMemory& memory)
    : QWidget(parent, Qt::Window),
      ui_(std::make_unique<Ui::TForm5>()),
      cheats_(cheats),
      memory_(memory) {
    ui_->setupUi(this);
    GroupBox1 = ui_->GroupBox1;
    Panel1 = ui_->Panel1;
    Label15 = ui_->Label15;
    Edit9 = ui_->Edit9;
    Button24 = ui_->Button24;
    TreeView1 = ui_->TreeView1;
    GroupBox2 = ui_->GroupBox2;

    ImageList2 = MakeStateImages();
    TreeView1->SetStateImages(ImageList2);
    TreeView1->setIndentation(19);
    TreeView1->OnClick = [this](QObject* sender) { TreeView1Click(sender); };
    TreeView1->OnDblClick = [this](QObject* sender) { TreeView1DblClick(sender); };
    TreeView1->OnCustomDrawItem = [this](vcl::TTreeView* sender, vcl::TTreeNode* node,
                                         QFont& font) {
        TreeView1CustomDrawItem(sender, node, font);
    };
    // OnChange fires for the program's own changes too, as QLineEdit::textChanged does.
    vcl::OnChange(Edit9, this, &TForm5::Edit9Change);
    vcl::OnClick(Button24, this, &TForm5::Button24Click);
    // Edit9's key releases reach eventFilter, which passes them to Edit9KeyUp.
    Edit9->installEventFilter(this);

    SetupStatsPanel();
    SetupPillsPanel();

    Form5 = this;
    FormCreate(this);
}

TForm5::~TForm5() {
    // Only a pointer that still names this window is cleared.
    if (Form5 == this) Form5 = nullptr;
}

void TForm5::FormCreate(QObject*) {
    // Seeds std::rand from the current time once per window.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    std::vector<CheatTreeNode> tree;
    // Each file problem reported by the reader shows one message box, worded by CheatFileProblem
    // from the file name and tooLarge; the middle string is ignored here.
    ReadCheatFiles(".", cheats_, tree,
                   [](const std::string& fileName, const std::string&, bool tooLarge) {
                       vcl::Application().MessageBox(
                           QString::fromStdString(CheatFileProblem(fileName, tooLarge)),
                           "Error reading cheat file", vcl::MB_OK | vcl::MB_ICONINFORMATION);
                   });
    TreeView1->BeginUpdate();
    AddTreeNodes(nullptr, tree);
    TreeView1->EndUpdate();
}

// Depth is bounded by the reader's group limit.
void TForm5::AddTreeNodes(vcl::TTreeNode* parent, const std::vector<CheatTreeNode>& nodes) {
    for (const CheatTreeNode& n : nodes) {
        vcl::TTreeNode* node = TreeView1->AddChild(parent, QString::fromStdString(n.Text));
        // Groups recurse and keep whatever state AddChild gave them; only leaves are set to 1,
        // cheat off.
        if (n.IsGroup)
            AddTreeNodes(node, n.Children);
        else
            node->SetStateIndex(1);
    }
}

QList<QPixmap> TForm5::MakeStateImages() {
    auto box = [](bool ticked) {
        // drawRect(0, 0, 12, 12) with a one-pixel pen covers all 13 x 13 pixels. The tick is a
        // two-pixel line from (3, 6) down to (5, 8) and up to (9, 4).
        QImage image(13, 13, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setPen(QColor(51, 51, 51));
        p.setBrush(Qt::white);
        p.drawRect(0, 0, 12, 12);
        if (ticked) {
            p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            p.drawPolyline(QPolygon({QPoint(3, 6), QPoint(5, 8), QPoint(9, 4)}));
        }
        p.end();
        return QPixmap::fromImage(image);
    };
    // Index 0 is a fully transparent image of the same size, so all three state images match.
    QImage none(13, 13, QImage::Format_ARGB32_Premultiplied);
    none.fill(Qt::transparent);
    return {QPixmap::fromImage(none), box(false), box(true)};
}

void TForm5::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        // Beside the main window, or below its menu: the window is used while playing, and
        // the menu stays in reach.
        vcl::PlaceClearOfMenu(
            this, vcl::Application().MainForm() ? vcl::Application().MainForm() : parentWidget());
    }
    vcl::Guarded([this] { FormShow(this); });
}

bool TForm5::eventFilter(QObject* watched, QEvent* event) {
    // One key-up per key press, as on Windows: auto-repeat releases are not key-ups.
    if (watched == Edit9 && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat()) {
            const int vk = VirtualKey(*key);
            vcl::Guarded([this, vk] { Edit9KeyUp(Edit9, vk); });
        }
    }
    // The pill labels' mouse enter and leave drive the hover picture.
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        // The label itself is passed as sender, so the handlers tell the six labels apart.
        for (QLabel* label : pillLabels_) {
            if (watched != label) continue;
            if (event->type() == QEvent::Enter)
                vcl::Guarded([this, label] { Label6MouseEnter(label); });
            else
                vcl::Guarded([this, label] { Label6MouseLeave(label); });
        }
    }
    // Nothing is filtered out: Edit9 and the labels still handle every event themselves.
    return QWidget::eventFilter(watched, event);
}

void TForm5::TreeView1CustomDrawItem(vcl::TTreeView*, vcl::TTreeNode* node, QFont& font) {
    // Nodes with children, the groups, are drawn bold.
    if (node->HasChildren()) font.setBold(true);
}

void TForm5::SetCheatState(vcl::TTreeNode* node, bool on) {
    // A null node is ignored.
    if (!node) return;
    TreeCheatNode adapter(node);
    ::SetCheatState(&adapter, on, cheats_, memory_);
}

void TForm5::ResetCheats() {
    // All adapters are built before any pointer to them is taken, and the vector never grows after
    // that, so the pointers stay valid throughout ::ResetCheats.
    const std::vector<vcl::TTreeNode*> nodes = TreeView1->Nodes();
    std::vector<TreeCheatNode> adapters(nodes.begin(), nodes.end());
    std::vector<CheatNode*> pointers;
    pointers.reserve(adapters.size());
    for (TreeCheatNode& a : adapters) pointers.push_back(&a);
    ::ResetCheats(pointers, cheats_);
}

void TForm5::SwitchOffAllCheats() {
    PatternSearches run;  // one look at the memory's regions for all of them
    for (vcl::TTreeNode* node : TreeView1->Nodes())
        if (!node->HasChildren() && node->StateIndex() == 2) {
            TreeCheatNode adapter(node);
            ::SetCheatState(&adapter, false, cheats_, memory_, run);
        }
}

void TForm5::SwitchOnCheat(const std::string& name) { ChallengeSwitches(*this).SwitchOn(name); }

TForm5::ChallengeSwitches::ChallengeSwitches(TForm5& form) : form_(form) {
    // The first leaf of each name by node index wins, as a walk from the top finds it.
    for (vcl::TTreeNode* node : form.TreeView1->Nodes())
        if (!node->HasChildren()) leaves_.try_emplace(node->Text().toStdString(), node);
}

void TForm5::ChallengeSwitches::SwitchOn(const std::string& name) {
    const auto leaf = leaves_.find(name);
    // A name with no leaf in the tree changes nothing.
    if (leaf == leaves_.end()) return;
    TreeCheatNode adapter(leaf->second);
    ::SetCheatState(&adapter, true, form_.cheats_, form_.memory_, searches_);
}

void TForm5::ShowChallengeCheats(const CHALLENGE& challenge) {
    SwitchOffAllCheats();
    ChallengeSwitches switches(*this);
    // With CheatNames {"A", "B"}, A holding two edits and B one, and CheatValues {5, 7, 9}, A gets
    // 5 and 7 and B gets 9. A name the map lacks takes no values but is still offered to SwitchOn.
    std::size_t n = 0;
    for (const std::string& name : challenge.CheatNames) {
        const auto found = cheats_.find(name);
        if (found != cheats_.end())
            for (EDITCT& edit : found->second.Edits) {
                // Once the values run out, the remaining edits keep their current values, and
                // switching on still goes ahead.
                if (n >= challenge.CheatValues.size()) break;
                edit.Value = challenge.CheatValues[n++];
            }
        switches.SwitchOn(name);
    }
}

void TForm5::FormShow(QObject*) { Edit9->setFocus(); }

void TForm5::Edit9Change(QObject*) {
    // An empty box leaves the selection as it is.
    const std::string wanted = AsciiUpper(Edit9->text().toStdString());
    if (wanted.empty()) return;
    // The first leaf by node index whose upper-cased text contains the upper-cased search text is
    // revealed and selected; for example, "inf" matches "Infinite Bombs". Groups are never
    // selected this way.
    for (vcl::TTreeNode* node : TreeView1->Nodes()) {
        if (node->HasChildren()) continue;
        if (AsciiUpper(node->Text().toStdString()).find(wanted) == std::string::npos) continue;
        node->MakeVisible();
        TreeView1->SetSelected(node);
        return;
    }
}

void TForm5::Edit9KeyUp(QObject*, int key) {
    if (key != kVkReturn) return;
    vcl::TTreeNode* node = TreeView1->Selected();
    if (!node) return;
    // Enter toggles the selected node: state 1 switches it on, state 2 off, and any other state
    // does nothing.
    if (node->StateIndex() == 1)
        SetCheatState(node, true);
    else if (node->StateIndex() == 2)
        SetCheatState(node, false);
}

void TForm5::Button24Click(QObject*) { SwitchOffAllCheats(); }

void TForm5::TreeView1Click(QObject*) {
    const QPoint at = TreeView1->CursorPos();
    // Only a click on a state icon counts; a click on the label or the indent is ignored.
    if (!(TreeView1->GetHitTestInfoAt(at.x(), at.y()) & vcl::htOnStateIcon)) return;
    vcl::TTreeNode* node = TreeView1->GetNodeAt(at.x(), at.y());
    if (!node || node->HasChildren()) return;
    // State 1 asks for on; anything else, normally 2, asks for off.
    SetCheatState(node, node->StateIndex() == 1);
}

void TForm5::TreeView1DblClick(QObject*) {
    const QPoint at = TreeView1->CursorPos();
    // Only a double click on a node's text opens the value dialogs.
    if (!(TreeView1->GetHitTestInfoAt(at.x(), at.y()) & vcl::htOnLabel)) return;
    vcl::TTreeNode* node = TreeView1->GetNodeAt(at.x(), at.y());
    if (!node) return;
    // A group title or an unknown name is an empty record: nothing to offer.
    const auto found = cheats_.find(node->Text().toStdString());
    if (found == cheats_.end()) return;
    CHEAT& cheat = found->second;
    // One modal dialog per editable value, in order; Cancel on one moves on to the next value.
    for (std::size_t i = 0; i < cheat.Edits.size(); ++i) {
        EDITCT& edit = cheat.Edits[i];
        TForm14 dialog(this, vcl::Application().MainForm());
        dialog.Label1->setText(QString::fromStdString(edit.Title));
        dialog.Edit1->setText(QString::fromStdString(quorvane::FormatFloat(edit.Value)));
        if (vcl::Application().ShowModal(dialog) != vcl::mrOk) continue;
        // A text that does not convert leaves here for the exception display: the value stays,
        // and the remaining values are not offered.
        edit.Value = quorvane::ParseFloat(dialog.Edit1->text().toStdString());
        // The accepted value is written back through WriteEditValue. A cheat that is on is then
        // switched off and on again, so it passes through the patcher again with the edited value.
        WriteEditValue(cheat, edit);
        if (node->StateIndex() == 2) {
            SetCheatState(node, false);
            SetCheatState(node, true);
        }
    }
}
