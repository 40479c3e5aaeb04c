#pragma once
// The item and trinket/card pickers: "Add Item" (also the pool editor's name picker) and
// "Add Trinket/Card".

#include <QDialog>
#include <QString>
#include <memory>

#include "platform/vcl/modal_form.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace Ui {
class TForm3;
class TForm4;
}  // namespace Ui

// What "Add Item" and "Add Trinket/Card" share: a search box over a drop-down list, arrow
// keys that move through the list, Enter for OK and Escape for Cancel.
class TPickerForm : public vcl::TModalForm {
    Q_OBJECT
  public:
    QLineEdit* LabeledEdit1 = nullptr;
    QComboBox* ComboBox1 = nullptr;

    void FormShow(QObject* Sender);
    void LabeledEdit1Change(QObject* Sender);
    // Key: Windows virtual-key code.
    void LabeledEdit1KeyDown(QObject* Sender, int& Key);
    // Key: the typed character (13 Enter, 27 Escape).
    void LabeledEdit1KeyPress(QObject* Sender, char16_t& Key);
    void ComboBox1KeyPress(QObject* Sender, char16_t& Key);

  protected:
    explicit TPickerForm(QWidget* parent);
    // Call once the controls exist.
    void WirePicker();
    void RandClick();
    void OkClick();
    void CancelClick();

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void KeyPress(char16_t key);
};

// "Add Item": the 198 item names, sorted. Also the pool editor's name picker.
class TForm3 : public TPickerForm {
    Q_OBJECT
  public:
    explicit TForm3(QWidget* owner);
    ~TForm3() override;

    QPushButton* Button1 = nullptr;  // OK
    QPushButton* Button2 = nullptr;  // Cancel
    QPushButton* Button3 = nullptr;  // Rand

    void Button1Click(QObject* Sender);
    void Button2Click(QObject* Sender);
    void Button3Click(QObject* Sender);

    // After OK: the chosen name (empty when nothing is selected) and its list index.
    QString SelectedName() const;
    int SelectedIndex() const;

  private:
    std::unique_ptr<Ui::TForm3> ui_;
};

// "Add Trinket/Card": 22 tarot cards, 33 trinkets, four playing cards and a joker, in a fixed
// order; the list index gives the id (TrinketCardIdFromIndex).
class TForm4 : public TPickerForm {
    Q_OBJECT
  public:
    explicit TForm4(QWidget* owner);
    ~TForm4() override;

    QPushButton* Button1 = nullptr;  // Rand
    QPushButton* Button2 = nullptr;  // OK
    QPushButton* Button3 = nullptr;  // Cancel

    void Button1Click(QObject* Sender);
    void Button2Click(QObject* Sender);
    void Button3Click(QObject* Sender);

  private:
    std::unique_ptr<Ui::TForm4> ui_;
};
