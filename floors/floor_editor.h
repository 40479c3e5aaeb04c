#pragma once
// "Floor Editor" (TForm21): the current floor on the room map and in a list of room values,
// edited cell by cell, with the special-room fields; Apply sends the whole floor back to the
// movie. Saves and loads floor layout files, and picks bosses from the boss list. Made for
// one command.
//
// Choices of ours where the game's editor left things open:
// - Selecting a cell (on the map or in the list) only shows its data: the room value, its
//   room type and the mini-boss box. Showing a room type does not apply it, so a selection
//   never changes a cell (in particular the mini-boss box left ticked from the previous cell
//   does not make the new one a mini-boss room, and a cell with two roles keeps both).
// - Without list rows (the movie's room list was too short to hold a floor) there is no cell
//   to edit: the map selects nothing, so nothing is applied, and Load is refused with a
//   message. Apply still sends the special fields with 80 empty room values.

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>

#include "floors/core/floor_edits.h"
#include "floors/room_map_view.h"
#include "platform/vcl/modal_form.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace flash {
class TShockwaveFlash;
}
namespace vcl {
class TListItem;
class TListView;
class TRadioGroup;
}  // namespace vcl
namespace Ui {
class TForm21;
}

class TForm21 : public vcl::TModalForm {
    Q_OBJECT
  public:
    explicit TForm21(QWidget* owner);
    ~TForm21() override;

    QGroupBox* GroupBox1 = nullptr;
    floors::RoomMapView* PaintBox1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    vcl::TListView* ListView1 = nullptr;
    QLineEdit* LabeledEdit1 = nullptr;  // "Room Value"
    QPushButton* Button1 = nullptr;     // "Boss List"
    vcl::TRadioGroup* RadioGroup1 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLineEdit* LabeledEdit2 = nullptr;  // "Satan/Angel Room Value"
    QLineEdit* LabeledEdit3 = nullptr;  // "I Am Error Room Value"
    QCheckBox* CheckBox3 = nullptr;     // "Alt Chapter"
    QCheckBox* CheckBox2 = nullptr;     // "XL Floor"
    QCheckBox* CheckBox1 = nullptr;     // "Angel Room"
    QLineEdit* LabeledEdit6 = nullptr;  // "Alternative Boss I :"
    QLineEdit* LabeledEdit7 = nullptr;  // "Alternative Boss II:"
    QLineEdit* LabeledEdit4 = nullptr;  // "Boss I ID:  "
    QLineEdit* LabeledEdit5 = nullptr;  // "Boss II ID: "
    QPushButton* Button2 = nullptr;     // "Apply"
    QPushButton* Button3 = nullptr;     // "Save"
    QPushButton* Button4 = nullptr;     // "Load"
    QPushButton* Button5 = nullptr;     // "Cancel"
    // "Mini Boss Room", over radio item 11; made at the first showing.
    QCheckBox* MiniBossCheck = nullptr;

    // The floor snapshot, the chapter and the chosen cell.
    floors::FloorSnapshot Floor;
    std::int32_t Chapter = 1;
    std::int32_t SelectedRoom = -1;
    const floors::RoomIconList* RoomIcons = nullptr;

    // Reads the floor and the special fields from the movie. Raises on a failed read or a
    // value that is no number; the dialog must then not be shown.
    void ReadFloor(flash::TShockwaveFlash& flash, const floors::RoomIconList& icons);
    // Fills the dialog from data read elsewhere (what ReadFloor does after reading).
    void SetFloor(const floors::FloorEditorData& data, const floors::RoomIconList& icons);

    // The floor as Apply sends it and Save writes it.
    floors::FloorLayout CurrentLayout() const;
    // The call text of Apply; FloorCallError when a text cannot be sent.
    std::string FloorCall() const;

    // Handlers.
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void FormResize(QObject* Sender);
    void PaintBox1Click(QObject* Sender);
    void ListView1SelectItem(QObject* Sender, vcl::TListItem* Item, bool Selected);
    void ApplyRoomEdit();
    void RadioGroup1Click(QObject* Sender);
    void LabeledEdit1Exit(QObject* Sender);
    void MiniBossCheckClick(QObject* Sender);
    void Button1Click(QObject* Sender);  // "Boss List"
    void Button3Click(QObject* Sender);  // "Save"
    void Button4Click(QObject* Sender);  // "Load"

    // "Apply": closes with OK only when the floor can be sent; otherwise the reason is shown
    // and the editor stays open with every edit.
    void accept() override;

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Shows a cell's data in the edit, the radio group and the mini-boss box, applying
    // nothing.
    void ShowCell(std::int32_t cell);
    void RepaintMap();
    void PlaceMiniBossCheck();

    std::unique_ptr<Ui::TForm21> ui_;
    bool showingCell_ = false;
    QSize designSize_;
    struct Anchored {
        QWidget* widget;
        QRect design;
        bool growWidth;   // follows the left and right edges
        bool growHeight;  // follows the top and bottom edges
        bool moveDown;    // follows the bottom edge only
    };
    std::vector<Anchored> anchored_;
};
