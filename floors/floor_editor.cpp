/*
 * A dialog for viewing and editing one floor's rooms and its special-room fields. SetFloor, or
 * ReadFloor from the flash movie, copies the floor into Floor, fills one list row per grid cell
 * and points the paint box at Floor and SelectedRoom. Picking a cell, on the map or in the list,
 * goes through ShowCell, which loads the value edit, the role group and the miniboss box while
 * showingCell_ keeps their handlers from writing back. Role changes, leaving the value edit and
 * the boss list all end in ApplyRoomEdit. CurrentLayout gathers Floor and the edit fields, both
 * for saving a layout file and for the call text that OK checks.
 */
#include "floors/floor_editor.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QShowEvent>

#include "floors/boss_list.h"
#include "floors/core/boss_table.h"
#include "floors/core/floor_layout_file.h"
#include "platform/flash/shockwave_flash.h"
#include "platform/vcl/application.h"
#include "platform/vcl/list_view.h"
#include "platform/vcl/radio_group.h"
#include "platform/vcl/window_helpers.h"
#include "ui_floor_editor.h"

using floors::Role;

namespace {

// Qt's toStdString gives UTF-8, the encoding that vcl::FromUtf8 reads back for room values and
// fields.
std::string S(const QString& s) { return s.toStdString(); }

// A description and a pattern separated by '|', used as the file dialog filter for both Save and
// Load.
const char* const kLayoutFilter = "*.tvklvl (Floor Files)|*.tvklvl";

}  // namespace

TForm21::TForm21(QWidget* owner) : vcl::TModalForm(owner), ui_(std::make_unique<Ui::TForm21>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // These members are aliases of the widgets that setupUi made, so the handlers below can use
    // the form's member names.
    GroupBox1 = ui_->GroupBox1;
    PaintBox1 = ui_->PaintBox1;
    GroupBox2 = ui_->GroupBox2;
    ListView1 = ui_->ListView1;
    LabeledEdit1 = ui_->LabeledEdit1;
    Button1 = ui_->Button1;
    RadioGroup1 = ui_->RadioGroup1;
    GroupBox3 = ui_->GroupBox3;
    LabeledEdit2 = ui_->LabeledEdit2;
    LabeledEdit3 = ui_->LabeledEdit3;
    CheckBox3 = ui_->CheckBox3;
    CheckBox2 = ui_->CheckBox2;
    CheckBox1 = ui_->CheckBox1;
    LabeledEdit6 = ui_->LabeledEdit6;
    LabeledEdit7 = ui_->LabeledEdit7;
    LabeledEdit4 = ui_->LabeledEdit4;
    LabeledEdit5 = ui_->LabeledEdit5;
    Button2 = ui_->Button2;
    Button3 = ui_->Button3;
    Button4 = ui_->Button4;
    Button5 = ui_->Button5;

    ListView1->AddColumn("Room Number", 100);
    ListView1->AddColumn("Room Value", -1);
    ListView1->OnSelectItem = [this](QObject* sender, vcl::TListItem* item, bool selected) {
        ListView1SelectItem(sender, item, selected);
    };

    QStringList items;
    for (const floors::RoomTypeItem& item : floors::kRoomTypeItems)
        items << QString::fromUtf8(item.Caption);
    RadioGroup1->SetColumns(2);
    RadioGroup1->SetItems(items);
    RadioGroup1->SetItemIndex(floors::kNormalItem);  // no handler yet: nothing to apply
    RadioGroup1->OnClick = [this](QObject* sender) { RadioGroup1Click(sender); };

    // Only digits are allowed, but the pattern also matches nothing, so these edits may be left
    // empty.
    for (QLineEdit* digits : {LabeledEdit4, LabeledEdit5})
        digits->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), digits));
    // Room values are short: an edit takes what the movie and the layout files may hold, so what
    // it shows is always the whole value.
    for (QLineEdit* room : {LabeledEdit1, LabeledEdit2, LabeledEdit3})
        vcl::LimitUtf8Bytes(room, floors::kMaxRoomValueBytes);
    // The form's eventFilter turns this edit's focus-out into LabeledEdit1Exit, which applies the
    // room edit.
    LabeledEdit1->installEventFilter(this);

    PaintBox1->OnClick = [this](QObject* sender) { PaintBox1Click(sender); };
    vcl::OnClick(Button1, this, &TForm21::Button1Click);
    // This goes through the accept override, which closes only if the current layout makes a call
    // text.
    connect(Button2, &QPushButton::clicked, this, [this] { accept(); });
    vcl::OnClick(Button3, this, &TForm21::Button3Click);
    vcl::OnClick(Button4, this, &TForm21::Button4Click);
    connect(Button5, &QPushButton::clicked, this, [this] { done(vcl::mrCancel); });

    // FormResize measures growth from this size, and the minimum size keeps the window from
    // shrinking below it. Each anchored entry keeps a control's design rectangle together with the
    // flags that FormResize reads.
    designSize_ = size();
    setMinimumSize(designSize_);
    anchored_ = {
        {GroupBox2, GroupBox2->geometry(), true, true, false},
        {RadioGroup1, RadioGroup1->geometry(), false, true, false},
        {GroupBox3, GroupBox3->geometry(), true, false, true},
    };
    for (QPushButton* b : {Button2, Button3, Button4, Button5})
        anchored_.push_back({b, b->geometry(), false, false, true});

    FormCreate(this);
}

TForm21::~TForm21() = default;

// Setting MiniBossCheck to null is what lets FormShow create the box on the first show.
void TForm21::FormCreate(QObject*) {
    PaintBox1->MapBackBuffer.reset();
    PaintBox1->MapFrontBuffer.reset();
    PaintBox1->HoverActive = false;
    PaintBox1->Dirty = false;
    SelectedRoom = -1;
    MiniBossCheck = nullptr;
}

void TForm21::ReadFloor(flash::TShockwaveFlash& flash, const floors::RoomIconList& icons) {
    SetFloor(floors::ReadFloorEditor(flash), icons);
}

// RoomIcons keeps only a pointer, so the icons must outlive the form's use of them. The paint box
// is given pointers to this form's Floor and SelectedRoom, so it draws whatever they hold at paint
// time. List rows are made only when the floor has room values; with no rows, the map click and
// room edits do nothing and loading a layout is refused.
void TForm21::SetFloor(const floors::FloorEditorData& data, const floors::RoomIconList& icons) {
    RoomIcons = &icons;
    Floor = data.Floor;
    ListView1->Clear();
    if (Floor.HasRoomValues) {
        for (int i = 0; i < floors::kGridCells; ++i) {
            vcl::TListItem* row = ListView1->Add();
            row->SetCaption(QString::number(i));
            row->SetSubItem(0, vcl::FromUtf8(Floor.RoomValues[i]));
        }
    }
    const floors::SpecialRoomFields& s = data.Special;
    LabeledEdit2->setText(vcl::FromUtf8(s.Devil));
    LabeledEdit3->setText(vcl::FromUtf8(s.IAmError));
    CheckBox1->setChecked(s.AngelRoom);
    CheckBox2->setChecked(s.XlFloor);
    CheckBox3->setChecked(s.AltChapter);
    LabeledEdit6->setText(vcl::FromUtf8(s.AltBoss1));
    LabeledEdit7->setText(vcl::FromUtf8(s.AltBoss2));
    LabeledEdit4->setText(vcl::FromUtf8(s.BossId1));
    LabeledEdit5->setText(vcl::FromUtf8(s.BossId2));
    Chapter = data.Chapter;
    PaintBox1->SetFloor(&Floor, &SelectedRoom, RoomIcons);
    PaintBox1->Dirty = true;
}

// Room values and roles come from Floor, the special fields from the controls as they stand now,
// and the chapter from the last SetFloor. Both saving and FloorCall use this result.
floors::FloorLayout TForm21::CurrentLayout() const {
    floors::FloorLayout layout;
    for (int i = 0; i < floors::kGridCells; ++i) layout.RoomValues[i] = Floor.RoomValues[i];
    layout.Roles = Floor.RoomRoles;
    layout.Chapter = Chapter;
    floors::SpecialRoomFields& s = layout.Special;
    s.Devil = S(LabeledEdit2->text());
    s.IAmError = S(LabeledEdit3->text());
    s.AngelRoom = CheckBox1->isChecked();
    s.XlFloor = CheckBox2->isChecked();
    s.AltChapter = CheckBox3->isChecked();
    s.AltBoss1 = S(LabeledEdit6->text());
    s.AltBoss2 = S(LabeledEdit7->text());
    s.BossId1 = S(LabeledEdit4->text());
    s.BossId2 = S(LabeledEdit5->text());
    return layout;
}

std::string TForm21::FloorCall() const { return floors::FloorLayoutCall(CurrentLayout()); }

void TForm21::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    vcl::Guarded([this] { FormShow(this); });
}

void TForm21::FormShow(QObject*) {
    // The box is made once; every later show returns here.
    if (MiniBossCheck) return;
    MiniBossCheck = new QCheckBox("Mini Boss Room", RadioGroup1);
    MiniBossCheck->setObjectName("MiniBossCheck");
    PlaceMiniBossCheck();
    MiniBossCheck->show();
    MiniBossCheck->raise();
    // The box takes the item's place. Our controls draw no background, so the item under it
    // would show its caption beside the box's; it stays the group's item 11, unseen.
    if (QRadioButton* item = RadioGroup1->Button(floors::kMinibossItem)) item->hide();
    // toggled, not clicked: the box's handler also runs when the program sets it, as the
    // VCL's does.
    vcl::OnChange(MiniBossCheck, this, &TForm21::MiniBossCheckClick);
}

// Matches the box to radio item 11's font size and rectangle. It does nothing before FormShow has
// made the box, or when the item is missing.
void TForm21::PlaceMiniBossCheck() {
    const QRadioButton* item = RadioGroup1->Button(floors::kMinibossItem);
    if (!MiniBossCheck || !item) return;
    QFont font = MiniBossCheck->font();
    font.setPointSizeF(item->font().pointSizeF());
    MiniBossCheck->setFont(font);
    MiniBossCheck->setGeometry(item->geometry());
}

void TForm21::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    vcl::Guarded([this] { FormResize(this); });
}

void TForm21::FormResize(QObject*) {
    // The growth over the design size is never negative, so no control is set smaller than
    // designed.
    const int dx = std::max(0, width() - designSize_.width());
    const int dy = std::max(0, height() - designSize_.height());
    for (const Anchored& a : anchored_) {
        QRect r = a.design;
        if (a.growWidth) r.setWidth(r.width() + dx);
        if (a.growHeight) r.setHeight(r.height() + dy);
        if (a.moveDown) r.translate(0, dy);
        a.widget->setGeometry(r);
    }
    // The radio group spreads its items over its new height; the box follows item 11.
    RadioGroup1->Arrange();
    PlaceMiniBossCheck();
}

void TForm21::RepaintMap() {
    PaintBox1->Dirty = true;
    PaintBox1->repaint();
}

// A cell with no list row changes nothing.
void TForm21::ShowCell(std::int32_t cell) {
    const vcl::TListItem* row = ListView1->Item(cell);
    if (!row) return;
    LabeledEdit1->setText(row->SubItem(0));
    SelectedRoom = cell;
    PaintBox1->repaint();
    // While showingCell_ is set, RadioGroup1Click and MiniBossCheckClick return at once, so
    // loading the cell's role and miniboss state into the controls does not edit the cell. Reset
    // clears the flag on every exit, an exception included.
    showingCell_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{showingCell_};
    RadioGroup1->SetItemIndex(floors::RoleItemOfCell(Floor.RoomRoles, cell));
    // The box is checked only when this cell is the floor's miniboss cell.
    if (MiniBossCheck)
        MiniBossCheck->setChecked(floors::RoleCell(Floor.RoomRoles, Role::Miniboss) == cell);
}

void TForm21::PaintBox1Click(QObject*) {
    // Without list rows there is no cell to edit (see the header).
    if (ListView1->Count() == 0) return;
    // A click off the grid still clears the highlight, because the off-grid cell is stored and
    // painted before the return.
    SelectedRoom = PaintBox1->CellUnderPointer();
    PaintBox1->repaint();
    if (!floors::IsGridCell(SelectedRoom)) return;
    vcl::TListItem* row = ListView1->Item(SelectedRoom);
    if (ListView1->Selected() != row)
        ListView1->SetSelected(row);  // shows the cell through ListView1SelectItem
    else
        ShowCell(SelectedRoom);
    row->MakeVisible();
}

void TForm21::ListView1SelectItem(QObject*, vcl::TListItem* Item, bool Selected) {
    // Only the row that gains the selection shows its cell.
    if (!Selected || !Item) return;
    ShowCell(Item->Index());
}

// Writes the edit's text, the selected role item and the miniboss box into Floor at SelectedRoom.
// The list row and the map are updated only when floors::ApplyRoomEdit accepts the edit.
void TForm21::ApplyRoomEdit() {
    const std::string value = S(LabeledEdit1->text());
    const bool miniBoss = MiniBossCheck && MiniBossCheck->isChecked();
    if (ListView1->Count() == 0) return;
    if (!floors::ApplyRoomEdit(Floor, SelectedRoom, value, RadioGroup1->ItemIndex(), miniBoss))
        return;
    if (vcl::TListItem* row = ListView1->Item(SelectedRoom))
        row->SetSubItem(0, vcl::FromUtf8(value));
    RepaintMap();
}

void TForm21::RadioGroup1Click(QObject*) {
    if (showingCell_) return;
    // For the null item the value becomes "0" and the role becomes Normal. The nested handler call
    // applies that edit, and this call then applies it again with the same value.
    if (RadioGroup1->ItemIndex() == floors::kNullItem) {
        LabeledEdit1->setText("0");
        RadioGroup1->SetItemIndex(floors::kNormalItem);  // runs this handler for "Normal" first
    }
    // Unchecking the box runs MiniBossCheckClick, which sees Normal selected and leaves the group
    // alone.
    if (RadioGroup1->ItemIndex() == floors::kNormalItem && MiniBossCheck)
        MiniBossCheck->setChecked(false);
    ApplyRoomEdit();
}

void TForm21::LabeledEdit1Exit(QObject*) { ApplyRoomEdit(); }

// Keeps the box and the group in step only between Normal and Miniboss. Checking the box with
// Normal selected moves the group to Miniboss, whose handler applies the edit; unchecking it with
// Miniboss selected moves the group back to Normal.
void TForm21::MiniBossCheckClick(QObject*) {
    if (showingCell_ || !MiniBossCheck) return;
    const int item = RadioGroup1->ItemIndex();
    if (MiniBossCheck->isChecked() && item == floors::kNormalItem)
        RadioGroup1->SetItemIndex(floors::kMinibossItem);
    else if (!MiniBossCheck->isChecked() && item == floors::kMinibossItem)
        RadioGroup1->SetItemIndex(floors::kNormalItem);
    // Otherwise the box counts at the next edit of the cell.
}

bool TForm21::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LabeledEdit1 && event->type() == QEvent::FocusOut) {
        // The focus moving to another control of the editor, not the window losing it.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            vcl::Guarded([this] { LabeledEdit1Exit(LabeledEdit1); });
    }
    // The event goes on to the base filter either way, so the edit still loses focus as usual.
    return QDialog::eventFilter(watched, event);
}

// The boss list opens with its first box checked for role item 2, and its second box checked for
// any item other than 1 and 2. After OK with a row selected, the row's second column becomes the
// room value. Unless the second box is checked, the row's first column and its AltBossByRow entry
// also go to the second pair of boss edits when the first box is checked, and to the first pair
// otherwise. The edit is then applied to the selected cell.
void TForm21::Button1Click(QObject*) {
    floors::CreateBossList(parentWidget());
    const int item = RadioGroup1->ItemIndex();
    Form22->CheckBox1->setChecked(item == 2);
    Form22->CheckBox2->setChecked(item != 1 && item != 2);
    if (vcl::Application().ShowModal(*Form22) != vcl::mrOk) return;
    const vcl::TListItem* row = Form22->ListView1->Selected();
    if (!row) return;
    const int index = row->Index();
    LabeledEdit1->setText(row->SubItem(1));
    if (!Form22->CheckBox2->isChecked()) {
        const QString alt = QString::number(floors::AltBossByRow[static_cast<std::size_t>(index)]);
        if (Form22->CheckBox1->isChecked()) {
            LabeledEdit5->setText(row->SubItem(0));
            LabeledEdit7->setText(alt);
        } else {
            LabeledEdit4->setText(row->SubItem(0));
            LabeledEdit6->setText(alt);
        }
    }
    ApplyRoomEdit();
}

void TForm21::Button3Click(QObject*) {
    vcl::FileDialogRequest request;
    request.kind = vcl::FileDialogKind::Save;
    request.title = "Save Floor Layout";
    request.filter = kLayoutFilter;
    const std::optional<QString> name = vcl::Application().FileDialog(request, this);
    if (!name) return;
    // The chosen name goes through FloorLayoutFileName before the layout is written.
    floors::WriteFloorLayoutFile(floors::FloorLayoutFileName(S(*name)), CurrentLayout());
}

void TForm21::Button4Click(QObject*) {
    // Without list rows the editor holds no floor to load into (see the header).
    if (ListView1->Count() == 0)
        throw vcl::Exception("The floor editor holds no rooms of this floor to load a layout into");
    vcl::FileDialogRequest request;
    request.kind = vcl::FileDialogKind::Open;
    request.title = "Load Floor Layout";
    request.filter = kLayoutFilter;
    const std::optional<QString> name = vcl::Application().FileDialog(request, this);
    if (!name) return;
    // The whole file is read and checked before anything in the editor changes.
    const std::optional<floors::LoadedFloorLayout> file = floors::ReadFloorLayoutFile(S(*name));
    // An empty result leaves the editor as it was, apart from the repaint below.
    if (file) {
        for (std::size_t i = 0; i < file->RoomValues.size(); ++i) {
            Floor.RoomValues[i] = file->RoomValues[i];
            // Each loaded cell also loses its visited marks.
            Floor.VisitedMarks[i].clear();
            if (vcl::TListItem* row = ListView1->Item(static_cast<int>(i)))
                row->SetSubItem(0, vcl::FromUtf8(file->RoomValues[i]));
        }
        Floor.RoomRoles = file->Roles;
        LabeledEdit2->setText(vcl::FromUtf8(file->Devil));
        LabeledEdit3->setText(vcl::FromUtf8(file->IAmError));
        CheckBox1->setChecked(file->AngelRoom);
        CheckBox2->setChecked(file->XlFloor);
        // A file without the alt boss fields resets them: the chapter box is turned off, both alt
        // bosses become 0 and both boss ids become 1.
        if (file->HasAltBoss) {
            CheckBox3->setChecked(file->AltChapter);
            LabeledEdit6->setText(vcl::FromUtf8(file->AltBoss1));
            LabeledEdit7->setText(vcl::FromUtf8(file->AltBoss2));
            LabeledEdit4->setText(vcl::FromUtf8(file->BossId1));
            LabeledEdit5->setText(vcl::FromUtf8(file->BossId2));
        } else {
            CheckBox3->setChecked(false);
            LabeledEdit6->setText("0");
            LabeledEdit7->setText("0");
            LabeledEdit4->setText("1");
            LabeledEdit5->setText("1");
        }
        // A different chapter only brings up a notice; the layout stays loaded.
        if (file->Chapter != Chapter)
            vcl::Application().MessageBox(
                "Floor layout is from a different chapter which could lead to inexisting rooms "
                "(empty rooms)",
                "Info", vcl::MB_OK | vcl::MB_ICONINFORMATION);
    }
    RepaintMap();
}

// FloorCall's text is thrown away. If building it throws, Guarded catches the exception, done is
// skipped and the dialog stays open with every edit kept.
void TForm21::accept() {
    // A field the movie cannot take is reported while the editor is still open, so the user
    // can correct it without losing the other edits.
    vcl::Guarded([this] {
        FloorCall();
        done(vcl::mrOk);
    });
}
