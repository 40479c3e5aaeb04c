#pragma once
// The small dialogs of the game commands: "Set Seed", "Spawn" and "About" (the pickers are
// in items/item_pickers.h).

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "items/item_pickers.h"
#include "platform/vcl/modal_form.h"

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class TForm1;

namespace flash {
class TShockwaveFlash;
}
namespace vcl {
class TUpDown;
}
namespace Ui {
class TForm6;
class TForm7;
class TForm23;
}  // namespace Ui

// "Set Seed": created at start and reused. UpDown1's range (0 to 2147483647) keeps the
// position valid whatever is typed in Edit1 or set.
class TForm7 : public vcl::TModalForm {
    Q_OBJECT
  public:
    explicit TForm7(QWidget* owner);
    ~TForm7() override;

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    vcl::TUpDown* UpDown1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

    void Button1Click(QObject* Sender);
    void Button2Click(QObject* Sender);

  private:
    std::unique_ptr<Ui::TForm7> ui_;
};

// "Spawn": modeless, created at start; keeps its typed code between showings.
class TForm23 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm23(QWidget* owner);
    ~TForm23() override;

    // The main window's Flash control, set before each showing.
    flash::TShockwaveFlash* Flash = nullptr;

    QLineEdit* LabeledEdit1 = nullptr;
    QPushButton* Button1 = nullptr;

    void Button1Click(QObject* Sender);

  private:
    std::unique_ptr<Ui::TForm23> ui_;
};

// "About": a picture with two links handed to the shell.
class TForm6 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm6(QWidget* owner);
    ~TForm6() override;

    QLabel* Image1 = nullptr;
    QLabel* LinkLabel1 = nullptr;  // the modification's page
    QLabel* LinkLabel2 = nullptr;  // the game's store page

    // Shared by both link labels.
    void LinkLabel1LinkClick(QObject* Sender, const QString& Link);

    // How a link reaches the shell; vcl::ShellOpen unless a test replaces it.
    std::function<void(const std::string& target)> OpenInShell;

  private:
    std::unique_ptr<Ui::TForm6> ui_;
};

extern TForm7* Form7;
extern TForm23* Form23;

namespace shell {
// Creates Form7 and Form23 (those not yet there), owned by the main window.
void CreateStartupDialogs(TForm1* owner);
}  // namespace shell
