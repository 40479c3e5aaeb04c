#include "cheats/pool_editor.h"

#include <QComboBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <vector>

#include "cheats/core/item_pools.h"
#include "items/core/item_table.h"
#include "items/item_pickers.h"
#include "items/startup_items.h"
#include "platform/flash/shockwave_flash.h"
#include "platform/vcl/application.h"
#include "platform/vcl/window_helpers.h"
#include "platform/win/win_paths.h"
#include "ui_pool_editor.h"

using namespace cheats;

namespace {

const QString kPoolsFilter = "*.tvkpol (Pools Files)|*.tvkpol";

}  // namespace

TForm16::TForm16(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::TForm16>()) {
    ui_->setupUi(this);
    Label1 = ui_->Label1;
    ComboBox1 = ui_->ComboBox1;
    ListBox1 = ui_->ListBox1;
    Button1 = ui_->Button1;
    Button2 = ui_->Button2;
    Button3 = ui_->Button3;
    GroupBox1 = ui_->GroupBox1;
    Button4 = ui_->Button4;
    Button5 = ui_->Button5;
    setFixedSize(190, 315);

    for (int k = 1; k <= kPoolCount; ++k) ComboBox1->addItem(QString("Pool %1").arg(k));
    ComboBox1->setCurrentIndex(-1);

    vcl::OnChange(ComboBox1, this, &TForm16::ComboBox1Change);
    vcl::OnClick(Button1, this, &TForm16::Button1Click);
    vcl::OnClick(Button2, this, &TForm16::Button2Click);
    vcl::OnClick(Button3, this, &TForm16::Button3Click);
    vcl::OnClick(Button4, this, &TForm16::Button4Click);
    vcl::OnClick(Button5, this, &TForm16::Button5Click);
}

TForm16::~TForm16() = default;

void TForm16::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    vcl::CentreOnOwner(this);
}

QString TForm16::RowText(std::int32_t id) {
    if (id >= 1 && id <= items::kItemCount) return vcl::FromUtf8(items::ItemNameFromId(id));
    return QString("Unknown item %1").arg(id);
}

bool TForm16::ApplyPending() const { return Button1->font().bold(); }

void TForm16::SetApplyBold(bool bold) {
    QFont font = Button1->font();
    font.setBold(bold);
    Button1->setFont(font);
}

void TForm16::ComboBox1Change(QObject*) {
    const int index = ComboBox1->currentIndex();
    if (index < 0 || !Flash) return;
    const std::optional<PoolList> ids =
        ReadPoolReply(Flash->CallFunction(GetPoolCallText(index + 1)));
    // Another pool chosen during the call has filled the list already; this one is stale.
    if (ComboBox1->currentIndex() != index) return;
    if (ids) {
        QStringList rows;
        rows.reserve(static_cast<qsizetype>(ids->size()));
        for (const std::int32_t id : *ids) rows.push_back(RowText(id));
        ListBox1->clear();
        ListBox1->addItems(rows);
    }
    SetApplyBold(false);
}

void TForm16::Button1Click(QObject*) {
    const int index = ComboBox1->currentIndex();
    if (index >= 0 && Flash) {
        PoolList ids;
        ids.reserve(static_cast<std::size_t>(ListBox1->count()));
        for (int i = 0; i < ListBox1->count(); ++i)
            ids.push_back(items::ItemIdFromName(ListBox1->item(i)->text().toStdString()));
        Flash->CallFunction(SetPoolCallText(index + 1, ids));
    }
    SetApplyBold(false);
}

void TForm16::Button2Click(QObject*) {
    // One pass: asking each row whether it is selected searches the whole selection, and taking
    // rows out one at a time moves every row behind each, both rows squared over a long pool.
    const int count = ListBox1->count();
    std::vector<bool> selected(static_cast<std::size_t>(count));
    bool any = false;
    for (const QModelIndex& index : ListBox1->selectionModel()->selectedIndexes())
        if (index.row() >= 0 && index.row() < count) {
            selected[static_cast<std::size_t>(index.row())] = true;
            any = true;
        }
    if (any) {
        QStringList kept;
        kept.reserve(count);
        for (int i = 0; i < count; ++i)
            if (!selected[static_cast<std::size_t>(i)]) kept.push_back(ListBox1->item(i)->text());
        ListBox1->clear();
        ListBox1->addItems(kept);
    }
    SetApplyBold(true);
}

void TForm16::Button3Click(QObject*) {
    // Bold in every case, also after a Cancel or an error.
    struct Bold {
        TForm16* form;
        ~Bold() { form->SetApplyBold(true); }
    } bold{this};
    QString name;
    {
        TForm3 picker(this);
        if (vcl::Application().ShowModal(picker) != vcl::mrOk) return;
        if (picker.SelectedIndex() < 0) return;  // nothing chosen: nothing to add
        name = picker.SelectedName();
    }
    TForm17 amount(this);
    if (vcl::Application().ShowModal(amount) != vcl::mrOk) return;
    for (int i = 0; i < amount.Amount(); ++i) ListBox1->addItem(name);
}

void TForm16::Button4Click(QObject*) {
    vcl::FileDialogRequest request;
    request.kind = vcl::FileDialogKind::Save;
    request.title = "Save Pools";
    request.filter = kPoolsFilter;
    const std::optional<QString> chosen = vcl::Application().FileDialog(request, this);
    if (!chosen || !Flash) return;

    PoolSet pools;
    for (int k = 1; k <= kPoolCount; ++k)
        if (auto ids = ReadPoolReply(Flash->CallFunction(GetPoolCallText(k))))
            pools[static_cast<std::size_t>(k - 1)] = std::move(*ids);

    const std::string path = PoolsFileName(chosen->toStdString());
    std::string error;
    if (!win::ReplaceFileContents(path, PoolsFileText(pools), &error)) throw vcl::Exception(error);
}

void TForm16::Button5Click(QObject*) {
    vcl::FileDialogRequest request;
    request.kind = vcl::FileDialogKind::Open;
    request.title = "Open Pools";
    request.filter = kPoolsFilter;
    const std::optional<QString> chosen = vcl::Application().FileDialog(request, this);
    if (!chosen || !Flash) return;

    const PoolSet pools = ReadPoolsFile(chosen->toStdString());
    for (int k = 1; k <= kPoolCount; ++k)
        Flash->CallFunction(SetPoolCallText(k, pools[static_cast<std::size_t>(k - 1)]));
}
