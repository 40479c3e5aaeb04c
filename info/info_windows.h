#pragma once
// The windows of the info commands: "Stats" (TForm13), "Var Debug" (TForm15) and "Edit Ups"
// (TForm18).

#include <QDialog>
#include <QString>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "info/core/ups_list.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QShowEvent;
class QWidget;

namespace flash {
class TShockwaveFlash;
}
namespace vcl {
class TListItem;
class TListView;
}  // namespace vcl
namespace Ui {
class TForm13;
class TForm15;
class TForm18;
}  // namespace Ui

// "Stats": a read-only memo that the command fills before showing the window.
class TForm13 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm13(QWidget* owner);
    ~TForm13() override;

    QPlainTextEdit* Memo1 = nullptr;

    // The memo's whole text; lines end at CR LF.
    void SetText(const std::string& text);
    QStringList Lines() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::unique_ptr<Ui::TForm13> ui_;
};

// "Var Debug": modeless, made at start, keeps its texts between showings.
class TForm15 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm15(QWidget* owner);
    ~TForm15() override;

    // The main window's Flash control; set by the menu command.
    flash::TShockwaveFlash* Flash = nullptr;

    QLineEdit* LabeledEdit1 = nullptr;  // the variable's path
    QLineEdit* LabeledEdit2 = nullptr;  // its value
    QPushButton* Button1 = nullptr;     // Get
    QPushButton* Button2 = nullptr;     // Set

    void Button1Click(QObject* Sender);
    void Button2Click(QObject* Sender);

    // What each box takes whole, typed or read: a line edit lays out its whole text, at tens
    // of bytes a character, so a longer one would cost far more than its bytes.
    static constexpr int kMaxBoxChars = 131072;
    // A value read that is longer than the box takes is shown by its head of this many bytes,
    // read-only, and Set writes it whole: nothing cut can be edited or written back.
    static constexpr std::size_t kMaxShownValueBytes = 32767;

  private:
    std::unique_ptr<Ui::TForm15> ui_;
    // The whole value that Get read, while the box shows its head.
    std::optional<std::string> heldValue_;
    void ReleaseHeldValue();
};

extern TForm15* Form15;

// "Edit Ups": one row per counter of _root.ups; made for one use.
class TForm18 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm18(QWidget* owner);
    ~TForm18() override;

    QWidget* Panel1 = nullptr;
    QLineEdit* LabeledEdit1 = nullptr;  // Value
    QPushButton* Button3 = nullptr;     // Set
    QPushButton* Button4 = nullptr;     // Set to Zero
    QLineEdit* LabeledEdit2 = nullptr;  // Search
    QWidget* Panel2 = nullptr;
    vcl::TListView* ListView1 = nullptr;
    QWidget* Panel3 = nullptr;
    QPushButton* Button1 = nullptr;  // OK
    QPushButton* Button2 = nullptr;  // Cancel

    // Rows for the counters, in index order.
    void AddRows(const std::vector<info::UpsRow>& rows);
    // The rows in their display order, with what the user set.
    std::vector<info::UpsRow> Rows() const;

    void FormShow(QObject* Sender);
    void ListView1SelectItem(QObject* Sender, vcl::TListItem* Item, bool Selected);
    void Button3Click(QObject* Sender);
    void Button4Click(QObject* Sender);
    void LabeledEdit2Change(QObject* Sender);
    void ListView1ColumnClick(QObject* Sender, int Column);
    void ListView1Compare(QObject* Sender, vcl::TListItem* Item1, vcl::TListItem* Item2, int Data,
                          int& Compare);

    // FormShow, then the modal loop through the application object.
    int ShowModal();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::unique_ptr<Ui::TForm18> ui_;
};
