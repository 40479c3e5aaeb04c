#pragma once
// "Boss List" (TForm22): the game's 42 bosses, for the floor editor to pick one from. Made at
// program start and kept, so it remembers its selection between uses.

#include <QDialog>
#include <memory>

#include "platform/vcl/modal_form.h"

class QCheckBox;
class QPushButton;
class QWidget;

namespace vcl {
class TListView;
}
namespace Ui {
class TForm22;
}

class TForm22 : public vcl::TModalForm {
    Q_OBJECT
  public:
    explicit TForm22(QWidget* owner);
    ~TForm22() override;

    vcl::TListView* ListView1 = nullptr;  // "Boss Name", "ID", "Code"
    QWidget* Panel1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;  // "Normal Room"
    QCheckBox* CheckBox1 = nullptr;  // "Is Second Boss"
    QPushButton* Button1 = nullptr;  // OK
    QPushButton* Button2 = nullptr;  // Cancel

    void FormShow(QObject* Sender);
    void ListView1DblClick(QObject* Sender);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::unique_ptr<Ui::TForm22> ui_;
};

extern TForm22* Form22;

namespace floors {
// Makes Form22, owned by the main window, unless it exists.
void CreateBossList(QWidget* owner);
}  // namespace floors
