#pragma once
// TForm5: the "Cheats" window. Created at start-up right after the main window; its creation
// reads every cheat file into the cheat map and the cheat tree. Closing it only hides it.
// The upper half switches cheats and edits their values (cheats_window.cpp); the lower half
// holds the stats panel (stats_panel.cpp) and the pills panel (pills_panel.cpp).

#include <QList>
#include <QPixmap>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "cheats/core/cheat_file.h"
#include "cheats/core/cheat_records.h"
#include "cheats/core/movie_patcher.h"
#include "platform/vcl/up_down.h"

class QComboBox;
class QFont;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace cheats {
struct CHALLENGE;
struct StatRow;
}  // namespace cheats
namespace flash {
class TShockwaveFlash;
}
namespace vcl {
class TTreeNode;
class TTreeView;
}  // namespace vcl
namespace Ui {
class TForm5;
}

namespace cheats {
// Hover state of the six pill labels (by Tag) and the picture now in Image1 (-1: none yet).
extern std::array<bool, 6> PillLabelHover;
extern std::int32_t LastPillPicture;
}  // namespace cheats

// The window classes of every folder stay in the global namespace: the movie peer names a
// window by its class name ("TForm5"), which a namespace would change.
class TForm5 : public QWidget {
    Q_OBJECT
  public:
    // parent: the main window in the program (a top-level window of its own above it, placed
    // beside the main form or below its menu at its first showing). cheats: the map the cheat files
    // are read into (the program's CheatMap). memory: where the patcher finds the movie image.
    explicit TForm5(QWidget* parent = nullptr, cheats::CheatMapType& cheats = cheats::CheatMap,
                    cheats::ProcessMemory& memory = cheats::OwnProcessMemory());
    ~TForm5() override;

    cheats::CheatMapType& Cheats() { return cheats_; }

    // The main window's Flash control; set by whoever shows or uses the window.
    flash::TShockwaveFlash* Flash = nullptr;

    // Whether the Control key is down now (the stats up-downs' Ctrl jump). The keyboard state
    // by default; tests replace it.
    std::function<bool()> ControlKeyDown;

    // Controls of the cheat half.
    QGroupBox* GroupBox1 = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* Label15 = nullptr;
    QLineEdit* Edit9 = nullptr;
    QPushButton* Button24 = nullptr;
    vcl::TTreeView* TreeView1 = nullptr;
    // The "Stats" group box at the bottom, holding the stats and pills panels.
    QGroupBox* GroupBox2 = nullptr;
    // State images: 0 never shown, 1 cheat off (empty box), 2 cheat on (ticked box).
    QList<QPixmap> ImageList2;

    // Stats panel: captions, boxes, up-downs, Get and Set buttons (Tags 1 to 10 on the boxes
    // and up-downs name the row).
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr,
           *Label5 = nullptr, *Label12 = nullptr, *Label13 = nullptr, *Label14 = nullptr,
           *Label16 = nullptr, *Label17 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr,
              *Edit5 = nullptr, *Edit6 = nullptr, *Edit7 = nullptr, *Edit8 = nullptr,
              *Edit10 = nullptr, *Edit11 = nullptr;
    vcl::TUpDown *UpDown1 = nullptr, *UpDown2 = nullptr, *UpDown3 = nullptr, *UpDown4 = nullptr,
                 *UpDown5 = nullptr, *UpDown6 = nullptr, *UpDown7 = nullptr, *UpDown8 = nullptr,
                 *UpDown9 = nullptr, *UpDown10 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr,
                *Button5 = nullptr, *Button6 = nullptr, *Button7 = nullptr, *Button8 = nullptr,
                *Button9 = nullptr, *Button10 = nullptr, *Button14 = nullptr, *Button15 = nullptr,
                *Button16 = nullptr, *Button17 = nullptr, *Button18 = nullptr, *Button19 = nullptr,
                *Button20 = nullptr, *Button21 = nullptr, *Button22 = nullptr, *Button23 = nullptr;

    // Pills panel.
    QGroupBox* GroupBox3 = nullptr;
    QLabel *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr, *Label9 = nullptr,
           *Label10 = nullptr, *Label11 = nullptr;
    QComboBox *ComboBox1 = nullptr, *ComboBox2 = nullptr, *ComboBox3 = nullptr,
              *ComboBox4 = nullptr, *ComboBox5 = nullptr, *ComboBox6 = nullptr;
    QPushButton *Button11 = nullptr, *Button12 = nullptr, *Button13 = nullptr;
    QFrame* Panel2 = nullptr;  // on the window itself, shown while a pill label is hovered
    QLabel* Image1 = nullptr;
    QList<QPixmap> ImageList1;  // the nine pill pictures

    // Switches the cheat of a node of TreeView1 (the patcher's SetCheatState).
    void SetCheatState(vcl::TTreeNode* node, bool on);
    // Forgets the movie image: every cheat off, every box empty. After the movie is reloaded.
    void ResetCheats();
    // Every leaf that is on (state image 2) switched off, by node index ("Uncheck All").
    void SwitchOffAllCheats();
    // The first leaf, by node index, whose text is name exactly (case counts) switched on; the
    // patcher may leave it off. No such leaf: nothing changes.
    void SwitchOnCheat(const std::string& name);

    // SwitchOnCheat for the many names of one challenge, one at a time: the leaves are indexed
    // by name once, and the movie image is searched for each cheat's patterns once however
    // often the challenge names it. Holds the window's tree nodes: live only while the
    // challenge's cheats are switched, with no movie call in between.
    class ChallengeSwitches {
      public:
        explicit ChallengeSwitches(TForm5& form);
        void SwitchOn(const std::string& name);

      private:
        TForm5& form_;
        std::unordered_map<std::string, vcl::TTreeNode*> leaves_;
        cheats::PatternSearches searches_;
    };

    // What a challenge shows here. Cheats: every cheat off, then each listed cheat the map holds
    // takes the next of CheatValues (one running position over the whole list, one per editable
    // value) and is switched on. Only the values change, not the switch-on bytes.
    void ShowChallengeCheats(const cheats::CHALLENGE& challenge);
    // Pill id (0 to 5) in pill list id + 1: the stored index when the list has that entry,
    // else no entry selected. Any other id: nothing.
    void ShowChallengePill(int id, std::uint32_t index);
    void ShowChallengePills(const cheats::CHALLENGE& challenge);
    // Stat id (0 to 9) at up-down number id + 1 (UpDown1 to UpDown10 by name, not by the rows'
    // Tags), within its range. Any other id: nothing.
    void ShowChallengeStat(int id, std::int32_t value);
    void ShowChallengeStats(const cheats::CHALLENGE& challenge);
    // What a saved challenge stores: each pill list's index (no entry as kNoPill) and each
    // stat's up-down position, by id.
    std::array<std::uint32_t, 6> ChallengePills() const;
    std::array<std::int32_t, 10> ChallengeStats() const;

    // Events of the cheat half.
    void FormCreate(QObject* sender);
    void FormShow(QObject* sender);
    void Edit9Change(QObject* sender);
    void Edit9KeyUp(QObject* sender, int key);  // key: Windows virtual-key code
    void Button24Click(QObject* sender);
    void TreeView1Click(QObject* sender);
    void TreeView1DblClick(QObject* sender);
    void TreeView1CustomDrawItem(vcl::TTreeView* sender, vcl::TTreeNode* node, QFont& font);

    // Stats panel. Get and Set act only while the movie is at frame 1; errors leave the
    // handler (the caller's exception display shows them).
    void Button1Click(QObject* sender);   // Get heart containers
    void Button3Click(QObject* sender);   // Get hearts
    void Button5Click(QObject* sender);   // Get spirit hearts
    void Button7Click(QObject* sender);   // Get luck
    void Button9Click(QObject* sender);   // Get tears
    void Button20Click(QObject* sender);  // Get range
    void Button23Click(QObject* sender);  // Get speed
    void Button15Click(QObject* sender);  // Get coins
    void Button17Click(QObject* sender);  // Get bombs
    void Button19Click(QObject* sender);  // Get keys
    void Button2Click(QObject* sender);   // Set heart containers
    void Button4Click(QObject* sender);   // Set hearts
    void Button6Click(QObject* sender);   // Set spirit hearts
    void Button8Click(QObject* sender);   // Set luck
    void Button10Click(QObject* sender);  // Set tears
    void Button21Click(QObject* sender);  // Set range
    void Button22Click(QObject* sender);  // Set speed
    void Button14Click(QObject* sender);  // Set coins
    void Button16Click(QObject* sender);  // Set bombs
    void Button18Click(QObject* sender);  // Set keys
    void Edit1Change(QObject* sender);    // all ten boxes
    void UpDown1ChangingEx(QObject* sender, bool& allowChange, int newValue,
                           vcl::TUpDownDirection direction);  // all ten up-downs
    void UpDown8MouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                        int y);  // all ten up-downs

    // The box and up-down of a stats row by its Tag (1 to 10); null for any other Tag.
    QLineEdit* StatEdit(int tag) const;
    vcl::TUpDown* StatUpDown(int tag) const;

    // The Get and Set click handlers of each row of cheats::kStatRows, in the same order.
    using StatHandler = void (TForm5::*)(QObject*);
    struct StatButtons {
        StatHandler Get;
        StatHandler Set;
    };
    static const std::array<StatButtons, 10> kStatButtons;
    // Runs the click handler of the row's Set button, as a press of it would.
    void PressStatSet(const cheats::StatRow& row);

    // Pills panel. No frame test.
    void Button11Click(QObject* sender);  // "Set"
    void Button13Click(QObject* sender);  // "Get"
    void Button12Click(QObject* sender);  // "Random"
    void Label6MouseEnter(QObject* sender);
    void Label6MouseLeave(QObject* sender);
    // The list of slot 1 to 6; null for any other slot.
    QComboBox* PillList(int slot) const;

    // The three 13 x 13 state images, drawn here rather than shipped as pictures.
    static QList<QPixmap> MakeStateImages();

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void AddTreeNodes(vcl::TTreeNode* parent, const std::vector<cheats::CheatTreeNode>& nodes);
    void SetupStatsPanel();
    void SetupPillsPanel();
    bool AtFrameOne();
    void RunStatGet(const cheats::StatRow& row);
    void RunStatSet(const cheats::StatRow& row);
    // Up-down number n (1 to 10) by name; null for any other n.
    vcl::TUpDown* UpDownNumber(int n) const;

    std::unique_ptr<Ui::TForm5> ui_;
    cheats::CheatMapType& cheats_;
    cheats::ProcessMemory& memory_;
    bool shownOnce_ = false;
    std::array<QLineEdit*, 10> statEdits_{};       // by Tag - 1
    std::array<vcl::TUpDown*, 10> statUpDowns_{};  // by Tag - 1
    std::array<QComboBox*, 6> pillLists_{};
    std::array<QLabel*, 6> pillLabels_{};
};

extern TForm5* Form5;
