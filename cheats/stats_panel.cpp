// The stats panel of the cheats window: ten rows of box, up-down, Set and Get.

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVariant>

#include "cheats/cheats_window.h"
#include "cheats/core/challenge.h"
#include "cheats/core/stats_rules.h"
#include "platform/flash/shockwave_flash.h"
#include "platform/vcl/application.h"
#include "platform/vcl/window_helpers.h"
#include "ui_cheats_window.h"

using namespace cheats;

namespace {

StatDirection ToStatDirection(vcl::TUpDownDirection d) {
    switch (d) {
        case vcl::updUp:
            return StatDirection::Up;
        case vcl::updDown:
            return StatDirection::Down;
        default:
            return StatDirection::None;
    }
}

int TagOf(const QObject* o) { return o ? o->property("Tag").toInt() : 0; }

}  // namespace

void TForm5::SetupStatsPanel() {
    Label1 = ui_->Label1, Label2 = ui_->Label2, Label3 = ui_->Label3, Label4 = ui_->Label4;
    Label5 = ui_->Label5, Label12 = ui_->Label12, Label13 = ui_->Label13, Label14 = ui_->Label14;
    Label16 = ui_->Label16, Label17 = ui_->Label17;
    Edit1 = ui_->Edit1, Edit2 = ui_->Edit2, Edit3 = ui_->Edit3, Edit4 = ui_->Edit4;
    Edit5 = ui_->Edit5, Edit6 = ui_->Edit6, Edit7 = ui_->Edit7, Edit8 = ui_->Edit8;
    Edit10 = ui_->Edit10, Edit11 = ui_->Edit11;
    UpDown1 = ui_->UpDown1, UpDown2 = ui_->UpDown2, UpDown3 = ui_->UpDown3;
    UpDown4 = ui_->UpDown4, UpDown5 = ui_->UpDown5, UpDown6 = ui_->UpDown6;
    UpDown7 = ui_->UpDown7, UpDown8 = ui_->UpDown8, UpDown9 = ui_->UpDown9;
    UpDown10 = ui_->UpDown10;
    Button1 = ui_->Button1, Button2 = ui_->Button2, Button3 = ui_->Button3;
    Button4 = ui_->Button4, Button5 = ui_->Button5, Button6 = ui_->Button6;
    Button7 = ui_->Button7, Button8 = ui_->Button8, Button9 = ui_->Button9;
    Button10 = ui_->Button10, Button14 = ui_->Button14, Button15 = ui_->Button15;
    Button16 = ui_->Button16, Button17 = ui_->Button17, Button18 = ui_->Button18;
    Button19 = ui_->Button19, Button20 = ui_->Button20, Button21 = ui_->Button21;
    Button22 = ui_->Button22, Button23 = ui_->Button23;

    StatJumpGuard = true;
    ControlKeyDown = [] {
        return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
    };

    for (const StatRow& row : kStatRows) {
        auto* edit = findChild<QLineEdit*>(row.Edit);
        auto* upDown = findChild<vcl::TUpDown*>(row.UpDown);
        statEdits_[static_cast<std::size_t>(row.Tag - 1)] = edit;
        statUpDowns_[static_cast<std::size_t>(row.Tag - 1)] = upDown;
        upDown->SetRange(row.Min, row.Max);
        upDown->SetAssociate(edit);
        upDown->OnChangingEx = [this](QObject* sender, bool& allow, int value,
                                      vcl::TUpDownDirection direction) {
            UpDown1ChangingEx(sender, allow, value, direction);
        };
        upDown->OnMouseUp = [this](QObject* sender, Qt::MouseButton button,
                                   Qt::KeyboardModifiers shift, int x,
                                   int y) { UpDown8MouseUp(sender, button, shift, x, y); };
        // After the up-down's own reading of the box, so a replaced text is read back last.
        vcl::OnChange(edit, this, &TForm5::Edit1Change);
    }

    for (std::size_t i = 0; i < kStatRows.size(); ++i) {
        vcl::OnClick(findChild<QPushButton*>(kStatRows[i].GetButton), this, kStatButtons[i].Get);
        vcl::OnClick(findChild<QPushButton*>(kStatRows[i].SetButton), this, kStatButtons[i].Set);
    }
}

QLineEdit* TForm5::StatEdit(int tag) const {
    return tag >= 1 && tag <= 10 ? statEdits_[static_cast<std::size_t>(tag - 1)] : nullptr;
}

vcl::TUpDown* TForm5::StatUpDown(int tag) const {
    return tag >= 1 && tag <= 10 ? statUpDowns_[static_cast<std::size_t>(tag - 1)] : nullptr;
}

vcl::TUpDown* TForm5::UpDownNumber(int n) const {
    const std::array<vcl::TUpDown*, 10> upDowns = {UpDown1, UpDown2, UpDown3, UpDown4, UpDown5,
                                                   UpDown6, UpDown7, UpDown8, UpDown9, UpDown10};
    return n >= 1 && n <= 10 ? upDowns[static_cast<std::size_t>(n - 1)] : nullptr;
}

void TForm5::ShowChallengeStat(int id, std::int32_t value) {
    if (id >= 0 && id <= 9) UpDownNumber(id + 1)->SetPosition(value);
}

void TForm5::ShowChallengeStats(const CHALLENGE& challenge) {
    for (int id = 0; id < 10; ++id)
        ShowChallengeStat(id, challenge.Stats[static_cast<std::size_t>(id)]);
}

std::array<std::int32_t, 10> TForm5::ChallengeStats() const {
    std::array<std::int32_t, 10> stats{};
    for (int id = 0; id < 10; ++id)
        stats[static_cast<std::size_t>(id)] = UpDownNumber(id + 1)->Position();
    return stats;
}

// No control yet counts as not at frame 1: there is no game to act on.
bool TForm5::AtFrameOne() { return Flash && Flash->FrameNum() == 1; }

void TForm5::RunStatGet(const StatRow& row) {
    if (!AtFrameOne()) return;
    const int position = StatPositionFromText(row, Flash->GetVariable(row.Variable));
    StatUpDown(row.Tag)->SetPosition(position);
}

void TForm5::RunStatSet(const StatRow& row) {
    if (!AtFrameOne()) return;
    const StatSet set =
        StatSetFor(row, StatUpDown(row.Tag)->Position(),
                   [this](const std::string& path) { return Flash->GetVariable(path); });
    if (set.Path.empty())
        Flash->CallFunction(set.Call);
    else
        Flash->SetVariable(set.Path, set.Value);
}

const std::array<TForm5::StatButtons, 10> TForm5::kStatButtons = {{
    {&TForm5::Button1Click, &TForm5::Button2Click},
    {&TForm5::Button3Click, &TForm5::Button4Click},
    {&TForm5::Button5Click, &TForm5::Button6Click},
    {&TForm5::Button7Click, &TForm5::Button8Click},
    {&TForm5::Button9Click, &TForm5::Button10Click},
    {&TForm5::Button20Click, &TForm5::Button21Click},
    {&TForm5::Button23Click, &TForm5::Button22Click},
    {&TForm5::Button15Click, &TForm5::Button14Click},
    {&TForm5::Button17Click, &TForm5::Button16Click},
    {&TForm5::Button19Click, &TForm5::Button18Click},
}};

void TForm5::PressStatSet(const StatRow& row) {
    (this->*kStatButtons[static_cast<std::size_t>(&row - kStatRows.data())].Set)(nullptr);
}

namespace {

// The row whose Get (or Set, as `which` says) button runs the handler: the handlers find
// their rows here.
const StatRow& RowOf(TForm5::StatHandler TForm5::StatButtons::*which, TForm5::StatHandler handler) {
    std::size_t i = 0;
    while (i + 1 < kStatRows.size() && TForm5::kStatButtons[i].*which != handler) ++i;
    return kStatRows[i];
}

}  // namespace

void TForm5::Button1Click(QObject*) { RunStatGet(RowOf(&StatButtons::Get, &TForm5::Button1Click)); }
void TForm5::Button3Click(QObject*) { RunStatGet(RowOf(&StatButtons::Get, &TForm5::Button3Click)); }
void TForm5::Button5Click(QObject*) { RunStatGet(RowOf(&StatButtons::Get, &TForm5::Button5Click)); }
void TForm5::Button7Click(QObject*) { RunStatGet(RowOf(&StatButtons::Get, &TForm5::Button7Click)); }
void TForm5::Button9Click(QObject*) { RunStatGet(RowOf(&StatButtons::Get, &TForm5::Button9Click)); }
void TForm5::Button20Click(QObject*) {
    RunStatGet(RowOf(&StatButtons::Get, &TForm5::Button20Click));
}
void TForm5::Button23Click(QObject*) {
    RunStatGet(RowOf(&StatButtons::Get, &TForm5::Button23Click));
}
void TForm5::Button15Click(QObject*) {
    RunStatGet(RowOf(&StatButtons::Get, &TForm5::Button15Click));
}
void TForm5::Button17Click(QObject*) {
    RunStatGet(RowOf(&StatButtons::Get, &TForm5::Button17Click));
}
void TForm5::Button19Click(QObject*) {
    RunStatGet(RowOf(&StatButtons::Get, &TForm5::Button19Click));
}
void TForm5::Button2Click(QObject*) { RunStatSet(RowOf(&StatButtons::Set, &TForm5::Button2Click)); }
void TForm5::Button4Click(QObject*) { RunStatSet(RowOf(&StatButtons::Set, &TForm5::Button4Click)); }
void TForm5::Button6Click(QObject*) { RunStatSet(RowOf(&StatButtons::Set, &TForm5::Button6Click)); }
void TForm5::Button8Click(QObject*) { RunStatSet(RowOf(&StatButtons::Set, &TForm5::Button8Click)); }
void TForm5::Button10Click(QObject*) {
    RunStatSet(RowOf(&StatButtons::Set, &TForm5::Button10Click));
}
void TForm5::Button21Click(QObject*) {
    RunStatSet(RowOf(&StatButtons::Set, &TForm5::Button21Click));
}
void TForm5::Button22Click(QObject*) {
    RunStatSet(RowOf(&StatButtons::Set, &TForm5::Button22Click));
}
void TForm5::Button14Click(QObject*) {
    RunStatSet(RowOf(&StatButtons::Set, &TForm5::Button14Click));
}
void TForm5::Button16Click(QObject*) {
    RunStatSet(RowOf(&StatButtons::Set, &TForm5::Button16Click));
}
void TForm5::Button18Click(QObject*) {
    RunStatSet(RowOf(&StatButtons::Set, &TForm5::Button18Click));
}

void TForm5::Edit1Change(QObject* sender) {
    auto* edit = qobject_cast<QLineEdit*>(sender);
    const vcl::TUpDown* upDown = StatUpDown(TagOf(sender));
    if (!edit || !upDown) return;
    // setText raises the change again; the replaced text then stands.
    if (const auto text =
            StatBoxReplacement(edit->text().toStdString(), upDown->Min(), upDown->Max()))
        edit->setText(QString::fromStdString(*text));
}

void TForm5::UpDown1ChangingEx(QObject* sender, bool& allowChange, int,
                               vcl::TUpDownDirection direction) {
    auto* upDown = qobject_cast<vcl::TUpDown*>(sender);
    if (!upDown) return;
    allowChange = StatChanging(ToStatDirection(direction), upDown->Min(), upDown->Max(),
                               ControlKeyDown && ControlKeyDown(),
                               [upDown](int position) { upDown->SetPosition(position); });
}

void TForm5::UpDown8MouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers, int,
                            int) {
    auto* upDown = qobject_cast<vcl::TUpDown*>(sender);
    if (!upDown || button != Qt::MiddleButton) return;
    StatMiddleClick([upDown](int position) { upDown->SetPosition(position); });
}
