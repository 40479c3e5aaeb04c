// The main window's starting-items commands.

#include <QComboBox>
#include <QPushButton>
#include <algorithm>
#include <memory>

#include "base/globals.h"
#include "items/core/item_table.h"
#include "items/startup_items.h"
#include "platform/vcl/application.h"
#include "platform/vcl/list_view.h"
#include "shell/main_window.h"

namespace {

std::int32_t RowItemId(const vcl::TListItem* row) {
    return ItemIdFromName(row->SubItem(0).toStdString());
}

}  // namespace


void TForm1::CustomChallange1Click(QObject*) {
    CustomChallange1->SetChecked(!CustomChallange1->Checked());
}

void TForm1::EditStartingItems1Click(QObject*) {
    TForm2* form = EnsureStartupItemsForm(this);
    if (form->ShowModal() != vcl::mrOk) return;

    std::vector<std::int32_t> items;
    for (const vcl::TListItem* row : form->ListView1->Items()) {
        if (!row->Checked()) continue;
        const std::int32_t id = RowItemId(row);
        const int copies = std::min(TForm2::RowCount(row), kMaxStartingCopies);
        for (int i = 0; i < copies; ++i) items.push_back(id);
    }
    StartupItems = std::move(items);

    StartupTrinket1 = StartupTrinket2 = 0;
    const int i1 = form->ComboBox1->currentIndex();
    if (i1 >= 1) {
        StartupTrinket1 = TrinketIdFromIndex(i1);
        const int i2 = form->ComboBox2->currentIndex();
        if (i2 >= 1) StartupTrinket2 = TrinketIdFromIndex(i2);
    }
}

void TForm1::RandomStartingItems1Click(QObject*) {
    TForm2* form = EnsureStartupItemsForm(this);
    const auto amount = std::make_unique<TForm17>(this);
    if (vcl::Application().ShowModal(*amount) != vcl::mrOk) return;

    StartupItems.clear();
    form->SelectedRows.clear();
    form->Button3Click(form->Button3);

    const std::vector<vcl::TListItem*> rows = form->ListView1->Items();
    const auto eligible = std::count_if(rows.begin(), rows.end(), [](const vcl::TListItem* row) {
        const std::int32_t id = RowItemId(row);
        return IsRandomStartingItem(id);
    });
    // More than the eligible rows cannot be drawn without repeats: stop once all are checked.
    const long long draws = std::min<long long>(amount->Amount(), eligible);
    for (long long n = 0; n < draws; ++n) {
        std::uint32_t p = 0;
        std::int32_t id = 0;
        do {
            p = MainRand.DrawUpTo(static_cast<std::uint32_t>(rows.size() - 1));
            id = RowItemId(rows[p]);
        } while (rows[p]->Checked() || !IsRandomStartingItem(id));
        rows[p]->SetChecked(true);
        form->SelectedRows.push_back(static_cast<std::int32_t>(p));
        StartupItems.push_back(id);
    }

    if (!CustomChallange1->Checked()) CustomChallange1->Click();
}
