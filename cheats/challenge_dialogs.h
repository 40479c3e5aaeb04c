#pragma once
// TForm19, the challenge options dialog that Open, Save and Show Info set up, show and read;
// TForm20, the challenge-mode notice. Both are created by a command and destroyed at its end.

#include <QDialog>
#include <QRect>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cheats/description_memo.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace Ui {
class TForm19;
class TForm20;
}  // namespace Ui

class TForm19 : public QDialog {
    Q_OBJECT
  public:
    // owner: the main window, which the dialog is centred on.
    explicit TForm19(QWidget* owner);
    ~TForm19() override;

    QGroupBox* GroupBox1 = nullptr;
    QCheckBox* optIncludeStartup = nullptr;
    QCheckBox* optIncludeCheats = nullptr;
    QCheckBox* optIncludePills = nullptr;
    QCheckBox* optIncludeStats = nullptr;
    QCheckBox* optIncludePools = nullptr;
    QCheckBox* optIncludeSeed = nullptr;
    QCheckBox* optIncludeColor = nullptr;
    QCheckBox* optIncludeSkin = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLineEdit* LabeledEdit1 = nullptr;  // "Challenge Name:"
    QLineEdit* LabeledEdit2 = nullptr;  // "Author:"
    QLabel* Label1 = nullptr;
    DescriptionMemo* Memo1 = nullptr;
    QPushButton* Button1 = nullptr;  // closes with OK
    QPushButton* Button2 = nullptr;  // closes with Cancel

    // The box that stands for a flag bit (0x01 .. 0x80); null for any other value.
    QCheckBox* FlagBox(std::uint32_t bit) const;

    enum class Mode { Save, Open, View };
    // Caption, buttons and boxes of a mode. Save: every box enabled and unchecked. Open and
    // View: a box whose bit is in flags checked, every other one unchecked and disabled; View
    // also captions Button1 "OK", moves it 55 pixels right and hides Button2.
    void SetMode(Mode mode, std::uint32_t flags = 0);

    // The three texts, UTF-8; line breaks in the description as LF. A long description is shown
    // as its head (DescriptionMemo) and read back whole.
    void SetTexts(const std::string& name, const std::string& author,
                  const std::string& description);
    std::string NameText() const;
    std::string AuthorText() const;
    std::string DescriptionText() const;
    // The bits of the checked boxes.
    std::uint32_t CheckedFlags() const;

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The VCL anchors of the sizeable window: each control keeps its distance to the sides
    // it is anchored to.
    struct Anchored {
        QWidget* widget;
        QRect design;
        bool right;   // anchored right as well as left: stretches
        bool bottom;  // anchored bottom: stretches, or moves when not anchored top
        bool top;
    };
    void Place();

    std::unique_ptr<Ui::TForm19> ui_;
    std::vector<Anchored> anchored_;
    bool centred_ = false;
};

class TForm20 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm20(QWidget* owner);
    ~TForm20() override;

    QTextEdit* Memo1 = nullptr;
    QCheckBox* chkDontShow = nullptr;
    QPushButton* Button1 = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::unique_ptr<Ui::TForm20> ui_;
};
