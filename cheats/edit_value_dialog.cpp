#include "cheats/edit_value_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/vcl/application.h"
#include "platform/vcl/window_helpers.h"
#include "ui_edit_value_dialog.h"

TForm14::TForm14(QWidget* owner, QWidget* centreOn)
    : vcl::TModalForm(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::TForm14>()),
      centreOn_(centreOn) {
    ui_->setupUi(this);
    Label1 = ui_->Label1;
    Edit1 = ui_->Edit1;
    Button1 = ui_->Button1;
    Button2 = ui_->Button2;
    // textChanged, not textEdited: the filter also applies to the text the program sets.
    vcl::OnChange(Edit1, this, &TForm14::Edit1Change);
    vcl::OnClick(Button1, this, &TForm14::Button1Click);
    vcl::OnClick(Button2, this, &TForm14::Button2Click);
}

TForm14::~TForm14() = default;

QString TForm14::FilterValueText(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text)
        if ((c >= '0' && c <= '9') || c == '-' || c == '.') kept += c;
    return kept;
}

void TForm14::Edit1Change(QObject*) {
    const QString kept = FilterValueText(Edit1->text());
    // Only a changed text is set again, so the nested change event passes it unchanged.
    if (kept.size() != Edit1->text().size()) Edit1->setText(kept);
}

void TForm14::Button1Click(QObject*) { done(vcl::mrOk); }
void TForm14::Button2Click(QObject*) { done(vcl::mrCancel); }

void TForm14::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    vcl::CentreOn(this, centreOn_ ? centreOn_ : parentWidget());
}
