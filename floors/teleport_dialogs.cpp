/*
 * Holds two small modal dialogs. TForm11 chooses a teleport target: ReadSnapshot must run before
 * showing, because it copies the floor and points the room map at this dialog's Floor and
 * SelectedRoom. A map click on a room, or either button for the two rooms outside the grid, sets
 * SelectedRoom and closes with OK, and ValidChoice then checks the result. TForm12 takes a floor
 * number through an edit with digits only, tied to an up-down control limited to 1 to 11.
 */
#include "floors/teleport_dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "base/movie_bridge.h"
#include "base/profile_file.h"
#include "platform/flash/shockwave_flash.h"
#include "platform/vcl/application.h"
#include "platform/vcl/up_down.h"
#include "platform/vcl/window_helpers.h"
#include "ui_floor_nr.h"
#include "ui_teleport.h"

// ---- Teleport To... ----

TForm11::TForm11(QWidget* owner) : vcl::TModalForm(owner), ui_(std::make_unique<Ui::TForm11>()) {
    ui_->setupUi(this);
    vcl::AsToolWindow(this);
    PaintBox1 = ui_->PaintBox1;
    Button1 = ui_->Button1;
    Button2 = ui_->Button2;
    PaintBox1->OnClick = [this](QObject* sender) { PaintBox1Click(sender); };
    vcl::OnClick(Button1, this, &TForm11::Button1Click);
    vcl::OnClick(Button2, this, &TForm11::Button2Click);
    // Running this in the constructor starts with no selection and no buffers, so the first paint
    // draws the snapshot afresh.
    FormCreate(this);
}

TForm11::~TForm11() = default;

void TForm11::FormCreate(QObject*) {
    SelectedRoom = -1;
    PaintBox1->HoverActive = false;
    PaintBox1->MapBackBuffer.reset();
    PaintBox1->MapFrontBuffer.reset();
}

void TForm11::ReadSnapshot(flash::TShockwaveFlash& flash, const floors::RoomIconList& icons) {
    RoomIcons = &icons;
    Floor = floors::ReadFloorSnapshot(flash);
    PaintBox1->SetFloor(&Floor, &SelectedRoom, RoomIcons);
}

bool TForm11::ValidChoice() const {
    // The two rooms outside the grid pass without a grid check. A click on an empty cell leaves
    // SelectedRoom on a "0" cell, which fails here.
    if (SelectedRoom == floors::kDevilRoom || SelectedRoom == floors::kErrorRoom) return true;
    return floors::IsGridCell(SelectedRoom) && Floor.RoomValues[SelectedRoom] != "0";
}

void TForm11::PaintBox1Click(QObject*) {
    SelectedRoom = PaintBox1->CellUnderPointer();
    // An empty cell only moves the mark (shown at the next paint); a room is the choice.
    if (floors::IsGridCell(SelectedRoom) && Floor.RoomValues[SelectedRoom] != "0") done(vcl::mrOk);
}

void TForm11::Button1Click(QObject*) {
    SelectedRoom = floors::kDevilRoom;
    done(vcl::mrOk);
}

void TForm11::Button2Click(QObject*) {
    SelectedRoom = floors::kErrorRoom;
    done(vcl::mrOk);
}

// ---- Floor Nr ----

TForm12::TForm12(QWidget* owner) : vcl::TModalForm(owner), ui_(std::make_unique<Ui::TForm12>()) {
    ui_->setupUi(this);
    vcl::AsToolWindow(this);
    Label1 = ui_->Label1;
    Edit1 = ui_->Edit1;
    UpDown1 = ui_->UpDown1;
    Button1 = ui_->Button1;
    // The pattern accepts only digits, including an empty text.
    Edit1->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), Edit1));
    UpDown1->SetRange(1, 11);
    UpDown1->SetAssociate(Edit1);
    UpDown1->SetPosition(1);
    vcl::OnChange(Edit1, this, &TForm12::Edit1Change);
    vcl::OnClick(Button1, this, &TForm12::Button1Click);
}

TForm12::~TForm12() {
    // Edit1 goes first with the children; the up-down must not watch it while it dies.
    UpDown1->SetAssociate(nullptr);
}

void TForm12::Edit1Change(QObject*) {
    const std::string text = Edit1->text().toStdString();
    const auto value = quorvane::ParseInteger(text);
    if (!value) throw quorvane::EConvertError("'" + text + "' is not a valid integer value");
    // For example, "0" becomes "1" and "15" becomes "11"; values from 1 to 11 are left as typed.
    if (*value <= 0)
        Edit1->setText("1");
    else if (*value >= 12)
        Edit1->setText("11");
}

void TForm12::Button1Click(QObject*) { done(vcl::mrOk); }
