#pragma once
// TForm16, "Edit Item Pools": one of the movie's ten item pools at a time as item names,
// edited and sent back, and all ten saved to or loaded from a pools file. Created for each
// use and freed after it.

#include <QDialog>
#include <QString>
#include <memory>
#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace flash {
class TShockwaveFlash;
}
namespace Ui {
class TForm16;
}

class TForm16 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm16(QWidget* owner);
    ~TForm16() override;

    // The main window's Flash control; set before the dialog is shown.
    flash::TShockwaveFlash* Flash = nullptr;

    QLabel* Label1 = nullptr;
    QComboBox* ComboBox1 = nullptr;  // "Pool 1" .. "Pool 10"
    QListWidget* ListBox1 = nullptr;
    QPushButton* Button1 = nullptr;  // "Apply"
    QPushButton* Button2 = nullptr;  // "Remove"
    QPushButton* Button3 = nullptr;  // "Add"
    QGroupBox* GroupBox1 = nullptr;
    QPushButton* Button4 = nullptr;  // "Save to file"
    QPushButton* Button5 = nullptr;  // "Load from file"

    void ComboBox1Change(QObject* Sender);
    void Button1Click(QObject* Sender);
    void Button2Click(QObject* Sender);
    void Button3Click(QObject* Sender);
    void Button4Click(QObject* Sender);
    void Button5Click(QObject* Sender);

    // Whether "Apply" shows unsent changes (its caption in bold).
    bool ApplyPending() const;

    // The name a pool row shows for an item id: the item's name, or, for an id the item table
    // does not hold, a text that is no item's name (so "Apply" sends it back as 0).
    static QString RowText(std::int32_t id);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void SetApplyBold(bool bold);

    std::unique_ptr<Ui::TForm16> ui_;
};
