#pragma once
// "Teleport To..." (TForm11): the room map of the current floor, a click sends the player to
// a room; and "Floor Nr" (TForm12): a floor number from 1 to 11. Each is made for one command.

#include <QDialog>
#include <cstdint>
#include <memory>

#include "floors/core/floor_snapshot.h"
#include "floors/room_map_view.h"
#include "platform/vcl/modal_form.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace flash {
class TShockwaveFlash;
}
namespace vcl {
class TUpDown;
}
namespace Ui {
class TForm11;
class TForm12;
}  // namespace Ui

class TForm11 : public vcl::TModalForm {
    Q_OBJECT
  public:
    explicit TForm11(QWidget* owner);
    ~TForm11() override;

    floors::RoomMapView* PaintBox1 = nullptr;
    QPushButton* Button1 = nullptr;  // "To Devil/Angel Room"
    QPushButton* Button2 = nullptr;  // "To I Am Error Room"

    // The floor snapshot and the choice.
    floors::FloorSnapshot Floor;
    std::int32_t SelectedRoom = -1;
    const floors::RoomIconList* RoomIcons = nullptr;

    // Copies the current floor out of the movie; a failed read or a value that is no number
    // raises, and the dialog must not be shown.
    void ReadSnapshot(flash::TShockwaveFlash& flash, const floors::RoomIconList& icons);

    // After OK: a room of the grid, or one of the two rooms outside it.
    bool ValidChoice() const;

    void FormCreate(QObject* Sender);
    void PaintBox1Click(QObject* Sender);
    void Button1Click(QObject* Sender);
    void Button2Click(QObject* Sender);

  private:
    std::unique_ptr<Ui::TForm11> ui_;
};

class TForm12 : public vcl::TModalForm {
    Q_OBJECT
  public:
    explicit TForm12(QWidget* owner);
    ~TForm12() override;

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    vcl::TUpDown* UpDown1 = nullptr;  // 1 to 11, shown in Edit1
    QPushButton* Button1 = nullptr;   // "GO!"

    // Keeps the typed number within 1 to 11; a text that is no whole number is reported.
    void Edit1Change(QObject* Sender);
    void Button1Click(QObject* Sender);

  private:
    std::unique_ptr<Ui::TForm12> ui_;
};
