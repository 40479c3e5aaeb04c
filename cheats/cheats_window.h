#pragma once
// TForm5: the "Cheats" window. Created at start-up right after the main window; its creation
// reads every cheat file into the cheat map and the cheat tree. Closing it only hides it.

#include <QList>
#include <QPixmap>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "cheats/core/cheat_file.h"
#include "cheats/core/cheat_records.h"

class QFont;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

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

class TForm5 : public QWidget {
    Q_OBJECT
  public:
    // parent: the main window, which the window is centred on. cheats: the map the cheat files
    // are read into (the program's CheatMap).
    explicit TForm5(QWidget* parent = nullptr, CheatMapType& cheats = CheatMap);
    ~TForm5() override;

    CheatMapType& Cheats() { return cheats_; }

    // The main window's Flash control; set by whoever shows or uses the window.
    flash::TShockwaveFlash* Flash = nullptr;

    // Controls of the cheat half.
    QGroupBox* GroupBox1 = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* Label15 = nullptr;
    QLineEdit* Edit9 = nullptr;
    QPushButton* Button24 = nullptr;
    vcl::TTreeView* TreeView1 = nullptr;
    // The "Stats" group box at the bottom; the stats and pills panels fill it.
    QGroupBox* GroupBox2 = nullptr;
    // State images: 0 never shown, 1 cheat off (empty box), 2 cheat on (ticked box).
    QList<QPixmap> ImageList2;

    // Events.
    void FormCreate(QObject* sender);
    void FormShow(QObject* sender);
    void Edit9Change(QObject* sender);
    void Edit9KeyUp(QObject* sender, int key);  // key: Windows virtual-key code
    void Button24Click(QObject* sender);
    void TreeView1Click(QObject* sender);
    void TreeView1DblClick(QObject* sender);
    void TreeView1CustomDrawItem(vcl::TTreeView* sender, vcl::TTreeNode* node, QFont& font);

    // The three 13 x 13 state images, drawn here rather than shipped as pictures.
    static QList<QPixmap> MakeStateImages();

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void AddTreeNodes(vcl::TTreeNode* parent, const std::vector<CheatTreeNode>& nodes);

    std::unique_ptr<Ui::TForm5> ui_;
    CheatMapType& cheats_;
    bool shownOnce_ = false;
};

extern TForm5* Form5;
