#include "shell/main_window.h"
#include "shell/player_factory.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLocale>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <clocale>
#include <cstdlib>
#include <ctime>

#include "platform/vcl/application.h"
#include "platform/win/win_paths.h"
#include "base/profile_file.h"
#include "ui_main_window.h"

TForm1* Form1 = nullptr;

namespace {

using Handler = void (TForm1::*)(QObject*);
struct HandlerRow {
    const char* item;
    Handler handler;
};
const HandlerRow kHandlers[] = {
    {"Backupsosol1", &TForm1::Backupsosol1Click},
    {"Replacesosol1", &TForm1::Replacesosol1Click},
    {"Exit1", &TForm1::Exit1Click},
    {"CustomChallange1", &TForm1::CustomChallange1Click},
    {"EditStartingItems1", &TForm1::EditStartingItems1Click},
    {"RandomStartingItems1", &TForm1::RandomStartingItems1Click},
    {"GiveItem1", &TForm1::GiveItem1Click},
    {"GiveTrinket1", &TForm1::GiveTrinket1Click},
    {"GiveRandomPill1", &TForm1::GiveRandomPill1Click},
    {"GiveRandomCardTrinket1", &TForm1::GiveRandomCardTrinket1Click},
    {"GiveRandomItem1", &TForm1::GiveRandomItem1Click},
    {"Reroll1", &TForm1::Reroll1Click},
    {"RerollD201", &TForm1::RerollD201Click},
    {"EnableSeededRandom1", &TForm1::EnableSeededRandom1Click},
    {"RandomSeed1", &TForm1::RandomSeed1Click},
    {"EditSeed1", &TForm1::EditSeed1Click},
    {"NewSeedEachRun1", &TForm1::NewSeedEachRun1Click},
    {"EditCheats1", &TForm1::EditCheats1Click},
    {"eleporttoRoom1", &TForm1::eleporttoRoom1Click},
    {"eleporttoFloor1", &TForm1::eleporttoFloor1Click},
    {"SetColor1", &TForm1::SetColor1Click},
    {"ShowItemsInfo1", &TForm1::ShowItemsInfo1Click},
    {"ShowI1", &TForm1::ShowI1Click},
    {"ShowDamageOnHit1", &TForm1::ShowDamageOnHit1Click},
    {"ShowEnemyHPOnHit1", &TForm1::ShowEnemyHPOnHit1Click},
    {"ShowEnemyHPNumbersOnHit1", &TForm1::ShowEnemyHPNumbersOnHit1Click},
    {"EnableChallengeMode1", &TForm1::EnableChallengeMode1Click},
    {"OpenChallenge1", &TForm1::OpenChallenge1Click},
    {"SaveChallenge1", &TForm1::SaveChallenge1Click},
    {"ShowInfo1", &TForm1::ShowInfo1Click},
    {"FixExplosiveDiharrea1", &TForm1::FixExplosiveDiharrea1Click},
    {"FixChallangeRoomFlySpawn1", &TForm1::FixChallangeRoomFlySpawn1Click},
    {"FixTheHabit1", &TForm1::FixTheHabit1Click},
    {"NewSecretMapGenAlgorithm1", &TForm1::NewSecretMapGenAlgorithm1Click},
    {"FixTelepillsCanTeleportToDevilRoom1", &TForm1::FixTelepillsCanTeleportToDevilRoom1Click},
    {"FixItemDescription1", &TForm1::FixItemDescription1Click},
    {"DoubleBuffering1", &TForm1::DoubleBuffering1Click},
    {"BlackBackground1", &TForm1::BlackBackground1Click},
    {"ShowStats1", &TForm1::ShowStats1Click},
    {"PoolEditor1", &TForm1::PoolEditor1Click},
    {"EditUps1", &TForm1::EditUps1Click},
    {"FloorEditor1", &TForm1::FloorEditor1Click},
    {"CreateObjects1", &TForm1::CreateObjects1Click},
    {"Debug1", &TForm1::Debug1Click},
    {"Enable1", &TForm1::Enable1Click},
    {"Duplicateoriginalsave1", &TForm1::Duplicateoriginalsave1Click},
    {"Backup1", &TForm1::Backup1Click},
    {"Replace1", &TForm1::Replace1Click},
    {"akeScreenshot1", &TForm1::akeScreenshot1Click},
    {"ShowItems1", &TForm1::ShowItems1Click},
    {"RecordGifAnimation1", &TForm1::RecordGifAnimation1Click},
    {"SetInterval1", &TForm1::SetInterval1Click},
    {"EnableXBoxControlelr1", &TForm1::EnableXBoxControlelr1Click},
    {"EnableVibration1", &TForm1::EnableVibration1Click},
    {"MaintainRatio1", &TForm1::MaintainRatio1Click},
    {"FullScreen1", &TForm1::FullScreen1Click},
    {"VectorResize1", &TForm1::VectorResize1Click},
    {"UseWindowRenderingMode1", &TForm1::UseWindowRenderingMode1Click},
    {"SetWindowSizeToDefault1", &TForm1::SetWindowSizeToDefault1Click},
    {"LimitMouseMovementToScreen1", &TForm1::LimitMouseMovementToScreen1Click},
    {"About1", &TForm1::About1Click},
};

using ItemPtr = vcl::TMenuItem* TForm1::*;
struct ItemRow {
    const char* name;
    ItemPtr member;
};
const ItemRow kItems[] = {
    {"Backupsosol1", &TForm1::Backupsosol1},
    {"Replacesosol1", &TForm1::Replacesosol1},
    {"Exit1", &TForm1::Exit1},
    {"CustomChallange1", &TForm1::CustomChallange1},
    {"EditStartingItems1", &TForm1::EditStartingItems1},
    {"RandomStartingItems1", &TForm1::RandomStartingItems1},
    {"GiveItem1", &TForm1::GiveItem1},
    {"GiveTrinket1", &TForm1::GiveTrinket1},
    {"GiveRandomPill1", &TForm1::GiveRandomPill1},
    {"GiveRandomCardTrinket1", &TForm1::GiveRandomCardTrinket1},
    {"GiveRandomItem1", &TForm1::GiveRandomItem1},
    {"Reroll1", &TForm1::Reroll1},
    {"RerollD201", &TForm1::RerollD201},
    {"EnableSeededRandom1", &TForm1::EnableSeededRandom1},
    {"RandomSeed1", &TForm1::RandomSeed1},
    {"EditSeed1", &TForm1::EditSeed1},
    {"NewSeedEachRun1", &TForm1::NewSeedEachRun1},
    {"ConstantSpawnSeed1", &TForm1::ConstantSpawnSeed1},
    {"EditCheats1", &TForm1::EditCheats1},
    {"eleporttoRoom1", &TForm1::eleporttoRoom1},
    {"eleporttoFloor1", &TForm1::eleporttoFloor1},
    {"SetColor1", &TForm1::SetColor1},
    {"ShowItemsInfo1", &TForm1::ShowItemsInfo1},
    {"ShowI1", &TForm1::ShowI1},
    {"ShowDamageOnHit1", &TForm1::ShowDamageOnHit1},
    {"ShowEnemyHPOnHit1", &TForm1::ShowEnemyHPOnHit1},
    {"ShowEnemyHPNumbersOnHit1", &TForm1::ShowEnemyHPNumbersOnHit1},
    {"EnableChallengeMode1", &TForm1::EnableChallengeMode1},
    {"OpenChallenge1", &TForm1::OpenChallenge1},
    {"SaveChallenge1", &TForm1::SaveChallenge1},
    {"ShowInfo1", &TForm1::ShowInfo1},
    {"FixExplosiveDiharrea1", &TForm1::FixExplosiveDiharrea1},
    {"FixChallangeRoomFlySpawn1", &TForm1::FixChallangeRoomFlySpawn1},
    {"FixTheHabit1", &TForm1::FixTheHabit1},
    {"NewSecretMapGenAlgorithm1", &TForm1::NewSecretMapGenAlgorithm1},
    {"FixTelepillsCanTeleportToDevilRoom1", &TForm1::FixTelepillsCanTeleportToDevilRoom1},
    {"FixItemDescription1", &TForm1::FixItemDescription1},
    {"DoubleBuffering1", &TForm1::DoubleBuffering1},
    {"BlackBackground1", &TForm1::BlackBackground1},
    {"ShowStats1", &TForm1::ShowStats1},
    {"PoolEditor1", &TForm1::PoolEditor1},
    {"EditUps1", &TForm1::EditUps1},
    {"FloorEditor1", &TForm1::FloorEditor1},
    {"CreateObjects1", &TForm1::CreateObjects1},
    {"Debug1", &TForm1::Debug1},
    {"Enable1", &TForm1::Enable1},
    {"Duplicateoriginalsave1", &TForm1::Duplicateoriginalsave1},
    {"Backup1", &TForm1::Backup1},
    {"Replace1", &TForm1::Replace1},
    {"akeScreenshot1", &TForm1::akeScreenshot1},
    {"ShowItems1", &TForm1::ShowItems1},
    {"RecordGifAnimation1", &TForm1::RecordGifAnimation1},
    {"SetInterval1", &TForm1::SetInterval1},
    {"EnableXBoxControlelr1", &TForm1::EnableXBoxControlelr1},
    {"EnableVibration1", &TForm1::EnableVibration1},
    {"MaintainRatio1", &TForm1::MaintainRatio1},
    {"FullScreen1", &TForm1::FullScreen1},
    {"VectorResize1", &TForm1::VectorResize1},
    {"UseWindowRenderingMode1", &TForm1::UseWindowRenderingMode1},
    {"SetWindowSizeToDefault1", &TForm1::SetWindowSizeToDefault1},
    {"LimitMouseMovementToScreen1", &TForm1::LimitMouseMovementToScreen1},
    {"About1", &TForm1::About1},
};

}  // namespace

TForm1::TForm1(QWidget* parent, std::unique_ptr<flash::MoviePlayer> player)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TForm1>()) {
    ui_->setupUi(this);
    MainMenu1 = ui_->MainMenu1;
    Panel1 = ui_->Panel1;
    Panel2 = ui_->Panel2;
    Panel3 = ui_->Panel3;
    WebBrowser1 = ui_->WebBrowser1;

    ShockwaveFlash1 = new flash::TShockwaveFlash(ui_->ClientArea, player ? std::move(player) : CreateHostPlayer());
    ShockwaveFlash1->setObjectName("ShockwaveFlash1");
    ShockwaveFlash1->setGeometry(0, 0, 800, 600);
    auto* layout = new QGridLayout(ui_->ClientArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ShockwaveFlash1, 0, 0);
    Panel1->raise();
    ShockwaveFlash1->OnFlashCall = [this](const QString& request) {
        ShockwaveFlash1FlashCall(ShockwaveFlash1, request);
    };
    ShockwaveFlash1->OnFSCommand = [this](const QString& command, const QString& args) {
        ShockwaveFlash1FSCommand(ShockwaveFlash1, command, args);
    };

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(30);
    TimerGif2 = new QTimer(this);
    TimerGif2->setObjectName("TimerGif2");
    TimerGif2->setInterval(33);

    BuildMenu();

    // Client area 800 x 600, centred on the screen.
    ui_->ClientArea->setMinimumSize(0, 0);
    resize(800, 600 + MainMenu1->sizeHint().height());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        move(avail.center() - rect().center());
    }

    if (!Form1) Form1 = this;
    FormCreate(this);
    created_ = true;
}

TForm1::~TForm1() {
    if (Form1 == this) Form1 = nullptr;
}

void TForm1::BuildMenu() {
    vcl::MakeSeparators(MainMenu1);
    for (const ItemRow& row : kItems) {
        auto* action = findChild<QAction*>(row.name);
        this->*row.member = new vcl::TMenuItem(action);
    }
    for (const HandlerRow& row : kHandlers) {
        vcl::TMenuItem* item = FindItem(row.item);
        const Handler h = row.handler;
        item->OnClick = [this, h](QObject* sender) { (this->*h)(sender); };
    }
}

std::vector<vcl::TMenuItem*> TForm1::MenuItems() const {
    std::vector<vcl::TMenuItem*> out;
    for (const ItemRow& row : kItems) out.push_back(this->*row.member);
    return out;
}

vcl::TMenuItem* TForm1::FindItem(const QString& name) const {
    for (const ItemRow& row : kItems)
        if (name == row.name) return this->*row.member;
    return nullptr;
}

void TForm1::FormCreate(QObject*) {
    // Numbers are written and read with '.' for the whole run, whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());

    MovieAspect = ShockwaveFlash1->width() * 0.95 / ShockwaveFlash1->height();
    FrameExtraHeight = frameGeometry().height() - ShockwaveFlash1->height();
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    {
        quorvane::TIniFile ini("./QVSettings.ini");
        if (ini.ReadInteger("Window", "UseWindowRenderingMode", 0) != 0) {
            UseWindowRenderingMode1->SetChecked(true);
            ShockwaveFlash1->SetWMode("Window");
        }
    }

    const QString folder = QString::fromStdString(win::ProgramFolder());
    ShockwaveFlash1->SetBase(folder);
    ShockwaveFlash1->SetMovie(folder + "Data\\TovikLoader.tvk");
}

void TForm1::FormShow(QObject*) {
    if (FullScreen1->Checked()) {
        raise();
        activateWindow();
    }
}

void TForm1::FormClose(QObject*) { WriteSettingsAtClose(); }

void TForm1::ShockwaveFlash1FSCommand(QObject*, const QString&, const QString&) {}

void TForm1::closeEvent(QCloseEvent* event) {
    vcl::Application().Guard([this] { FormClose(this); });
    event->accept();
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    vcl::Application().Guard([this] { FormShow(this); });
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (created_) vcl::Application().Guard([this] { FormResize(this); });
}

WindowBounds TForm1::OuterBounds() const {
    const QRect f = frameGeometry();
    return {f.left(), f.top(), f.width(), f.height()};
}

void TForm1::SetOuterLeft(int v) { move(v, frameGeometry().top()); }
void TForm1::SetOuterTop(int v) { move(frameGeometry().left(), v); }
void TForm1::SetOuterWidth(int v) {
    resize(std::max(1, v - (frameGeometry().width() - width())), height());
}
void TForm1::SetOuterHeight(int v) {
    resize(width(), std::max(1, v - (frameGeometry().height() - height())));
}

void TForm1::Exit1Click(QObject*) { close(); }
