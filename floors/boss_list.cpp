/*
 * Builds a tool window that lists every boss table row under three columns. It keeps a single
 * instance in the global Form22, which CreateBossList creates only when absent and the destructor
 * clears. OK and a double-click on the list end the dialog with mrOk; Cancel ends it with
 * mrCancel. Each showing runs FormShow through vcl::Guarded.
 */
#include "floors/boss_list.h"

#include <QCheckBox>
#include <QPushButton>
#include <QShowEvent>

#include "floors/core/boss_table.h"
#include "platform/vcl/application.h"
#include "platform/vcl/list_view.h"
#include "platform/vcl/window_helpers.h"
#include "ui_boss_list.h"

TForm22* Form22 = nullptr;

TForm22::TForm22(QWidget* owner) : vcl::TModalForm(owner), ui_(std::make_unique<Ui::TForm22>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ListView1 = ui_->ListView1;
    Panel1 = ui_->Panel1;
    CheckBox2 = ui_->CheckBox2;
    CheckBox1 = ui_->CheckBox1;
    Button1 = ui_->Button1;
    Button2 = ui_->Button2;

    ListView1->AddColumn("Boss Name", -1);
    ListView1->AddColumn("ID", 40);
    ListView1->AddColumn("Code", 60);
    // Unsorted: a row's position is its ID minus 1.
    for (const floors::BossRow& boss : floors::BossTable) {
        vcl::TListItem* row = ListView1->Add();
        row->SetCaption(QString::fromUtf8(boss.Name));
        // Sub-item 0 fills the "ID" column and sub-item 1 fills "Code".
        row->SetSubItem(0, QString::fromUtf8(boss.Id));
        row->SetSubItem(1, QString::fromUtf8(boss.Code));
    }
    ListView1->OnDblClick = [this](QObject* sender) { ListView1DblClick(sender); };
    connect(Button1, &QPushButton::clicked, this, [this] { done(vcl::mrOk); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(vcl::mrCancel); });
}

TForm22::~TForm22() {
    // Clears the global only when it still names this form, so destroying any other instance
    // leaves it alone.
    if (Form22 == this) Form22 = nullptr;
}

void TForm22::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    vcl::Guarded([this] { FormShow(this); });
}

// The free-width column is laid out again when the list's width changes.
void TForm22::FormShow(QObject*) {
    // Widening by one pixel and shrinking back leaves the size as it was, but the width still
    // changes twice.
    ListView1->resize(ListView1->width() + 1, ListView1->height());
    ListView1->resize(ListView1->width() - 1, ListView1->height());
}

void TForm22::ListView1DblClick(QObject*) { done(vcl::mrOk); }

void floors::CreateBossList(QWidget* owner) {
    // Once Form22 exists, later calls do nothing and the owner they pass is ignored.
    if (!Form22) Form22 = new TForm22(owner);
}
