// The main menu's game commands: option switches, one-call commands, the pickers, the seed
// commands, the player colour, the spawn dialog, the cheats window and About.

#include <QColor>
#include <QComboBox>
#include <cstdlib>

#include "base/movie_bridge.h"
#include "cheats/cheats_window.h"
#include "cheats/core/challenge.h"
#include "items/core/item_table.h"
#include "items/startup_items.h"
#include "platform/flash/movie_frame.h"
#include "platform/vcl/application.h"
#include "platform/vcl/up_down.h"
#include "platform/vcl/window_helpers.h"
#include "shell/game_dialogs.h"
#include "shell/main_window.h"

using namespace quorvane;

namespace {
// ColorDialog1 keeps the last colour it gave; a colour dialog starts out black.
QColor ColorDialog1Color(Qt::black);
}  // namespace

// Every fix option goes through this method, which sends its fix number together with the value
// that matches the new check.
void TForm1::ToggleFixFlag(vcl::TMenuItem* item, int fix, const std::string& on,
                           const std::string& off) {
    // The check flips before the call, so the value sent follows the new state: for the fly-spawn
    // fix, checking sends fix 2 with 1800 and unchecking sends 18.
    item->SetChecked(!item->Checked());
    SendCall("externalCallBackFixFlags", {NumberValue(fix), item->Checked() ? on : off});
}

void TForm1::ShowDamageOnHit1Click(QObject*) {
    ToggleFixFlag(ShowDamageOnHit1, 4, TrueValue(), FalseValue());
}
void TForm1::ShowEnemyHPOnHit1Click(QObject*) {
    ToggleFixFlag(ShowEnemyHPOnHit1, 5, TrueValue(), FalseValue());
}
void TForm1::ShowEnemyHPNumbersOnHit1Click(QObject*) {
    ToggleFixFlag(ShowEnemyHPNumbersOnHit1, 7, TrueValue(), FalseValue());
}
void TForm1::FixExplosiveDiharrea1Click(QObject*) {
    ToggleFixFlag(FixExplosiveDiharrea1, 1, TrueValue(), FalseValue());
}
void TForm1::FixChallangeRoomFlySpawn1Click(QObject*) {
    ToggleFixFlag(FixChallangeRoomFlySpawn1, 2, NumberValue(1800), NumberValue(18));
}
void TForm1::FixTheHabit1Click(QObject*) {
    ToggleFixFlag(FixTheHabit1, 3, TrueValue(), FalseValue());
}
void TForm1::FixTelepillsCanTeleportToDevilRoom1Click(QObject*) {
    ToggleFixFlag(FixTelepillsCanTeleportToDevilRoom1, 6, NumberValue(1), NumberValue(0));
}

// Only the check changes here; nothing is sent to the movie.
void TForm1::NewSecretMapGenAlgorithm1Click(QObject*) {
    NewSecretMapGenAlgorithm1->SetChecked(!NewSecretMapGenAlgorithm1->Checked());
}

void TForm1::NewSeedEachRun1Click(QObject*) {
    NewSeedEachRun1->SetChecked(!NewSeedEachRun1->Checked());
}

void TForm1::EnableSeededRandom1Click(QObject*) {
    // The call goes out first: when it fails the check stays as it was.
    SendCall("externalCallBackUseControlRand",
             {NumberValue(EnableSeededRandom1->Checked() ? 0 : 1)});
    EnableSeededRandom1->SetChecked(!EnableSeededRandom1->Checked());
}

void TForm1::DoubleBuffering1Click(QObject*) {
    DoubleBuffering1->SetChecked(!DoubleBuffering1->Checked());
    // The control follows the check right after it flips.
    ShockwaveFlash1->SetDoubleBuffered(DoubleBuffering1->Checked());
}

void TForm1::BlackBackground1Click(QObject*) {
    BlackBackground1->SetChecked(!BlackBackground1->Checked());
    SendCall("externalChangeBackground",
             {BlackBackground1->Checked() ? TrueValue() : FalseValue()});
}

void TForm1::RandomSeed1Click(QObject*) {
    // The bound equals the top of Set Seed's up-down range, and SeedChosenByUser marks the seed as
    // picked rather than left as it was.
    CurrentSeed = static_cast<std::int32_t>(MainRand.DrawUpTo(2147483647u));
    SeedChosenByUser = true;
}

void TForm1::GiveRandomPill1Click(QObject*) {
    // The pill and the card-or-trinket commands use the same callback and differ only in the
    // number sent; away from frame 1 nothing is sent.
    if (flash::AtFrame1(ShockwaveFlash1)) SendCall("externalCallBackTrinkets", {NumberValue(4)});
}

void TForm1::GiveRandomCardTrinket1Click(QObject*) {
    if (flash::AtFrame1(ShockwaveFlash1)) SendCall("externalCallBackTrinkets", {NumberValue(3)});
}

void TForm1::GiveRandomItem1Click(QObject*) {
    if (!flash::AtFrame1(ShockwaveFlash1)) return;
    int id;
    do {
        // Each draw falls in 1 to kItemCount, and the loop draws again until IsRandomItem accepts
        // the id.
        id = std::rand() % items::kItemCount + 1;
    } while (!items::IsRandomItem(id));
    SendCall("externalCallBackFunction", {NumberValue(id)});
}

void TForm1::Reroll1Click(QObject*) {
    if (flash::AtFrame1(ShockwaveFlash1)) SendCall("externalCallBackReroll", {});
}

void TForm1::RerollD201Click(QObject*) {
    if (flash::AtFrame1(ShockwaveFlash1)) SendCall("externalCallBackRerolld20", {});
}

void TForm1::GiveItem1Click(QObject*) {
    // The startup items form is made before the picker opens.
    items::EnsureStartupItemsForm(this);
    TForm3 dialog(this);
    dialog.ComboBox1->setCurrentIndex(LastGiveItemIndex);
    if (vcl::Application().ShowModal(dialog) != vcl::mrOk) return;
    // The frame is checked after the dialog closes, so a movie that left frame 1 while the dialog
    // was open receives nothing.
    if (!flash::AtFrame1(ShockwaveFlash1)) return;
    const int index = dialog.SelectedIndex();
    if (index < 0) return;  // nothing selected: there is no item to give
    const std::int32_t id = items::ItemIdFromName(dialog.SelectedName().toStdString());
    // The remembered index changes only when an item is actually given, so a cancel or an empty
    // choice keeps the last one.
    LastGiveItemIndex = index;
    SendCall("externalCallBackFunction", {NumberValue(id)});
}

void TForm1::GiveTrinket1Click(QObject*) {
    TForm4 dialog(this);
    dialog.ComboBox1->setCurrentIndex(LastGiveCardIndex);
    if (vcl::Application().ShowModal(dialog) != vcl::mrOk) return;
    if (!flash::AtFrame1(ShockwaveFlash1)) return;
    const int index = dialog.ComboBox1->currentIndex();
    if (index < 0) return;
    LastGiveCardIndex = index;
    // The combo index, not the shown name, is turned into the id that is sent.
    SendCall("externalCallBackTrinkets", {NumberValue(items::TrinketCardIdFromIndex(index))});
}

void TForm1::EditSeed1Click(QObject*) {
    shell::CreateStartupDialogs(this);         // made at start; only a missing one is made here
    Form7->UpDown1->SetPosition(CurrentSeed);  // the range brings a stored negative seed to 0
    if (vcl::Application().ShowModal(*Form7) != vcl::mrOk) return;
    // On Cancel CurrentSeed stays as it was; on OK the up-down's clamped position becomes the
    // seed.
    CurrentSeed = Form7->UpDown1->Position();
    SeedChosenByUser = true;
}

void TForm1::SetColor1Click(QObject*) {
    if (!flash::AtFrame1(ShockwaveFlash1)) return;
    // The dialog opens at the colour chosen last, and a cancel returns nothing and changes
    // nothing.
    const std::optional<QColor> chosen = vcl::Application().ColorDialog(ColorDialog1Color, this);
    if (!chosen) return;
    ColorDialog1Color = *chosen;
    const QColor rgb = chosen->toRgb();
    // Red takes the low byte and blue the third: red 255, green 128, blue 0 gives 255 + 128 * 256
    // = 33023.
    const std::int32_t c = rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16);
    ShockwaveFlash1->CallFunction(cheats::SetColorCallText(c));
    // PlayerColor is stored only after the call returns, so a call that raises leaves the stored
    // colour unchanged.
    PlayerColor = c;
}

void TForm1::EditCheats1Click(QObject*) {
    if (!Form5) return;  // the cheats window is made at start
    // The control is assigned before every showing, so the window always talks to the current
    // movie.
    Form5->Flash = ShockwaveFlash1;
    vcl::ShowOrRaise(Form5);
}

void TForm1::CreateObjects1Click(QObject*) {
    // This makes Form23 when it is missing, so the pointer is set before the next line uses it.
    shell::CreateStartupDialogs(this);
    Form23->Flash = ShockwaveFlash1;
    vcl::ShowOrRaise(Form23);
}

void TForm1::About1Click(QObject*) {
    TForm6 dialog(this);
    vcl::Application().ShowModal(dialog);
}
