#pragma once
// TForm14: the "Edit Value" dialog, one per editable value offered by the cheats window.

#include <QDialog>
#include <memory>

#include "platform/vcl/modal_form.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class TForm14;
}

class TForm14 : public vcl::TModalForm {
    Q_OBJECT
  public:
    // owner: the cheats window. centreOn: the window it is shown centred on (the main window);
    // null centres it on the owner.
    explicit TForm14(QWidget* owner = nullptr, QWidget* centreOn = nullptr);
    ~TForm14() override;

    QLabel* Label1 = nullptr;        // the value's title
    QLineEdit* Edit1 = nullptr;      // the value as text
    QPushButton* Button1 = nullptr;  // "OK"
    QPushButton* Button2 = nullptr;  // "Cancel"

    void Edit1Change(QObject* sender);
    void Button1Click(QObject* sender);
    void Button2Click(QObject* sender);

    // The text with everything but '0' to '9', '-' and '.' removed, in order.
    static QString FilterValueText(const QString& text);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::unique_ptr<Ui::TForm14> ui_;
    QWidget* centreOn_;
};
