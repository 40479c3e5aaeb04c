// The main menu's option switches and the commands that send one call.

#include "shell/core/movie_bridge.h"
#include "shell/main_window.h"

using namespace quorvane;

namespace {
bool AtFrame1(flash::TShockwaveFlash* flash) { return flash->FrameNum() == 1; }
}  // namespace

void TForm1::ToggleFixFlag(vcl::TMenuItem* item, int fix, const std::string& on,
                           const std::string& off) {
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
    ShockwaveFlash1->SetDoubleBuffered(DoubleBuffering1->Checked());
}

void TForm1::BlackBackground1Click(QObject*) {
    BlackBackground1->SetChecked(!BlackBackground1->Checked());
    SendCall("externalChangeBackground",
             {BlackBackground1->Checked() ? TrueValue() : FalseValue()});
}

void TForm1::RandomSeed1Click(QObject*) {
    CurrentSeed = static_cast<std::int32_t>(MainRand.DrawUpTo(2147483647u));
    SeedChosenByUser = true;
}

void TForm1::GiveRandomPill1Click(QObject*) {
    if (AtFrame1(ShockwaveFlash1)) SendCall("externalCallBackTrinkets", {NumberValue(4)});
}

void TForm1::GiveRandomCardTrinket1Click(QObject*) {
    if (AtFrame1(ShockwaveFlash1)) SendCall("externalCallBackTrinkets", {NumberValue(3)});
}

void TForm1::GiveRandomItem1Click(QObject*) {
    if (!AtFrame1(ShockwaveFlash1)) return;
    int id;
    do {
        id = std::rand() % 198 + 1;
    } while (id == 43);  // "Pills Here!" is never given at random
    SendCall("externalCallBackFunction", {NumberValue(id)});
}

void TForm1::Reroll1Click(QObject*) {
    if (AtFrame1(ShockwaveFlash1)) SendCall("externalCallBackReroll", {});
}

void TForm1::RerollD201Click(QObject*) {
    if (AtFrame1(ShockwaveFlash1)) SendCall("externalCallBackRerolld20", {});
}
