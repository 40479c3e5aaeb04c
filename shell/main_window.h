#pragma once
// TForm1: the main window. Its handlers are spread over the shell's files by capability.

#include <QMainWindow>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "platform/flash/shockwave_flash.h"
#include "platform/vcl/menu_item.h"
#include "shell/globals.h"

class QMenuBar;
class QTimer;
class QWidget;

namespace Ui {
class TForm1;
}

class TForm1 : public QMainWindow {
    Q_OBJECT
  public:
    // player: null takes the program's default player (stand-in movie or movie peer).
    explicit TForm1(QWidget* parent = nullptr,
                    std::unique_ptr<flash::MoviePlayer> player = nullptr);
    ~TForm1() override;

    // Controls.
    flash::TShockwaveFlash* ShockwaveFlash1 = nullptr;
    QWidget* Panel1 = nullptr;
    QWidget* Panel2 = nullptr;
    QWidget* Panel3 = nullptr;
    QWidget* WebBrowser1 = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* TimerGif2 = nullptr;

    // Menu items, named as the menu table names them.
    vcl::TMenuItem* Backupsosol1 = nullptr;
    vcl::TMenuItem* Replacesosol1 = nullptr;
    vcl::TMenuItem* Exit1 = nullptr;
    vcl::TMenuItem* CustomChallange1 = nullptr;
    vcl::TMenuItem* EditStartingItems1 = nullptr;
    vcl::TMenuItem* RandomStartingItems1 = nullptr;
    vcl::TMenuItem* GiveItem1 = nullptr;
    vcl::TMenuItem* GiveTrinket1 = nullptr;
    vcl::TMenuItem* GiveRandomPill1 = nullptr;
    vcl::TMenuItem* GiveRandomCardTrinket1 = nullptr;
    vcl::TMenuItem* GiveRandomItem1 = nullptr;
    vcl::TMenuItem* Reroll1 = nullptr;
    vcl::TMenuItem* RerollD201 = nullptr;
    vcl::TMenuItem* EnableSeededRandom1 = nullptr;
    vcl::TMenuItem* RandomSeed1 = nullptr;
    vcl::TMenuItem* EditSeed1 = nullptr;
    vcl::TMenuItem* NewSeedEachRun1 = nullptr;
    vcl::TMenuItem* ConstantSpawnSeed1 = nullptr;
    vcl::TMenuItem* EditCheats1 = nullptr;
    vcl::TMenuItem* eleporttoRoom1 = nullptr;
    vcl::TMenuItem* eleporttoFloor1 = nullptr;
    vcl::TMenuItem* SetColor1 = nullptr;
    vcl::TMenuItem* ShowItemsInfo1 = nullptr;
    vcl::TMenuItem* ShowI1 = nullptr;
    vcl::TMenuItem* ShowDamageOnHit1 = nullptr;
    vcl::TMenuItem* ShowEnemyHPOnHit1 = nullptr;
    vcl::TMenuItem* ShowEnemyHPNumbersOnHit1 = nullptr;
    vcl::TMenuItem* EnableChallengeMode1 = nullptr;
    vcl::TMenuItem* OpenChallenge1 = nullptr;
    vcl::TMenuItem* SaveChallenge1 = nullptr;
    vcl::TMenuItem* ShowInfo1 = nullptr;
    vcl::TMenuItem* FixExplosiveDiharrea1 = nullptr;
    vcl::TMenuItem* FixChallangeRoomFlySpawn1 = nullptr;
    vcl::TMenuItem* FixTheHabit1 = nullptr;
    vcl::TMenuItem* NewSecretMapGenAlgorithm1 = nullptr;
    vcl::TMenuItem* FixTelepillsCanTeleportToDevilRoom1 = nullptr;
    vcl::TMenuItem* FixItemDescription1 = nullptr;
    vcl::TMenuItem* DoubleBuffering1 = nullptr;
    vcl::TMenuItem* BlackBackground1 = nullptr;
    vcl::TMenuItem* ShowStats1 = nullptr;
    vcl::TMenuItem* PoolEditor1 = nullptr;
    vcl::TMenuItem* EditUps1 = nullptr;
    vcl::TMenuItem* FloorEditor1 = nullptr;
    vcl::TMenuItem* CreateObjects1 = nullptr;
    vcl::TMenuItem* Debug1 = nullptr;
    vcl::TMenuItem* Enable1 = nullptr;
    vcl::TMenuItem* Duplicateoriginalsave1 = nullptr;
    vcl::TMenuItem* Backup1 = nullptr;
    vcl::TMenuItem* Replace1 = nullptr;
    vcl::TMenuItem* akeScreenshot1 = nullptr;
    vcl::TMenuItem* ShowItems1 = nullptr;
    vcl::TMenuItem* RecordGifAnimation1 = nullptr;
    vcl::TMenuItem* SetInterval1 = nullptr;
    vcl::TMenuItem* EnableXBoxControlelr1 = nullptr;
    vcl::TMenuItem* EnableVibration1 = nullptr;
    vcl::TMenuItem* MaintainRatio1 = nullptr;
    vcl::TMenuItem* FullScreen1 = nullptr;
    vcl::TMenuItem* VectorResize1 = nullptr;
    vcl::TMenuItem* UseWindowRenderingMode1 = nullptr;
    vcl::TMenuItem* SetWindowSizeToDefault1 = nullptr;
    vcl::TMenuItem* LimitMouseMovementToScreen1 = nullptr;
    vcl::TMenuItem* About1 = nullptr;

    // Every menu item by name, in display order (separators and submenus excluded).
    std::vector<vcl::TMenuItem*> MenuItems() const;
    vcl::TMenuItem* FindItem(const QString& name) const;

    // Window events.
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void FormClose(QObject* Sender);
    void FormResize(QObject* Sender);

    // The movie's requests.
    void ShockwaveFlash1FlashCall(QObject* Sender, const QString& request);
    void ShockwaveFlash1FSCommand(QObject* Sender, const QString& command, const QString& args);

    // Menu handlers.
    void Backupsosol1Click(QObject* Sender);
    void Replacesosol1Click(QObject* Sender);
    void Exit1Click(QObject* Sender);
    void CustomChallange1Click(QObject* Sender);
    void EditStartingItems1Click(QObject* Sender);
    void RandomStartingItems1Click(QObject* Sender);
    void GiveItem1Click(QObject* Sender);
    void GiveTrinket1Click(QObject* Sender);
    void GiveRandomPill1Click(QObject* Sender);
    void GiveRandomCardTrinket1Click(QObject* Sender);
    void GiveRandomItem1Click(QObject* Sender);
    void Reroll1Click(QObject* Sender);
    void RerollD201Click(QObject* Sender);
    void EnableSeededRandom1Click(QObject* Sender);
    void RandomSeed1Click(QObject* Sender);
    void EditSeed1Click(QObject* Sender);
    void NewSeedEachRun1Click(QObject* Sender);
    void EditCheats1Click(QObject* Sender);
    void eleporttoRoom1Click(QObject* Sender);
    void eleporttoFloor1Click(QObject* Sender);
    void SetColor1Click(QObject* Sender);
    void ShowItemsInfo1Click(QObject* Sender);
    void ShowI1Click(QObject* Sender);
    void ShowDamageOnHit1Click(QObject* Sender);
    void ShowEnemyHPOnHit1Click(QObject* Sender);
    void ShowEnemyHPNumbersOnHit1Click(QObject* Sender);
    void EnableChallengeMode1Click(QObject* Sender);
    void OpenChallenge1Click(QObject* Sender);
    void SaveChallenge1Click(QObject* Sender);
    void ShowInfo1Click(QObject* Sender);
    void FixExplosiveDiharrea1Click(QObject* Sender);
    void FixChallangeRoomFlySpawn1Click(QObject* Sender);
    void FixTheHabit1Click(QObject* Sender);
    void NewSecretMapGenAlgorithm1Click(QObject* Sender);
    void FixTelepillsCanTeleportToDevilRoom1Click(QObject* Sender);
    void FixItemDescription1Click(QObject* Sender);
    void DoubleBuffering1Click(QObject* Sender);
    void BlackBackground1Click(QObject* Sender);
    void ShowStats1Click(QObject* Sender);
    void PoolEditor1Click(QObject* Sender);
    void EditUps1Click(QObject* Sender);
    void FloorEditor1Click(QObject* Sender);
    void CreateObjects1Click(QObject* Sender);
    void Debug1Click(QObject* Sender);
    void Enable1Click(QObject* Sender);
    void Duplicateoriginalsave1Click(QObject* Sender);
    void Backup1Click(QObject* Sender);
    void Replace1Click(QObject* Sender);
    void akeScreenshot1Click(QObject* Sender);
    void ShowItems1Click(QObject* Sender);
    void RecordGifAnimation1Click(QObject* Sender);
    void SetInterval1Click(QObject* Sender);
    void EnableXBoxControlelr1Click(QObject* Sender);
    void EnableVibration1Click(QObject* Sender);
    void MaintainRatio1Click(QObject* Sender);
    void FullScreen1Click(QObject* Sender);
    void VectorResize1Click(QObject* Sender);
    void UseWindowRenderingMode1Click(QObject* Sender);
    void SetWindowSizeToDefault1Click(QObject* Sender);
    void LimitMouseMovementToScreen1Click(QObject* Sender);
    void About1Click(QObject* Sender);

    // Outer window bounds as the VCL sees them (frame included).
    WindowBounds OuterBounds() const;
    void SetOuterLeft(int v);
    void SetOuterTop(int v);
    void SetOuterWidth(int v);
    void SetOuterHeight(int v);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void BuildMenu();
    void ApplyStoredSettings();  // the Loaded request
    void WriteSettingsAtClose();
    void SendCall(const std::string& function, const std::vector<std::string>& args);
    void ToggleFixFlag(vcl::TMenuItem* item, int fix, const std::string& on,
                       const std::string& off);

    std::unique_ptr<Ui::TForm1> ui_;
    bool created_ = false;

    friend struct TForm1Access;
};

extern TForm1* Form1;
