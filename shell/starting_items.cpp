// The main window's starting-items commands.

#include <QComboBox>
#include <memory>

#include "items/core/item_table.h"
#include "items/startup_items.h"
#include "platform/vcl/application.h"
#include "shell/core/globals.h"
#include "shell/main_window.h"

// Only flips the check; RandomStartingItems1Click clicks this item to switch the custom challenge
// on after it picks items.
void TForm1::CustomChallange1Click(QObject*) {
    CustomChallange1->SetChecked(!CustomChallange1->Checked());
}

void TForm1::EditStartingItems1Click(QObject*) {
    TForm2* form = items::EnsureStartupItemsForm(this);
    if (form->ShowModal() != vcl::mrOk) return;

    StartupItems = form->CheckedItems();

    // Both trinkets start cleared, and index 0 of either list means none; the second list is read
    // only when the first has a choice, so first at 0 with second at 3 leaves both 0.
    StartupTrinket1 = StartupTrinket2 = 0;
    const int i1 = form->ComboBox1->currentIndex();
    if (i1 >= 1) {
        StartupTrinket1 = items::TrinketIdFromIndex(i1);
        const int i2 = form->ComboBox2->currentIndex();
        if (i2 >= 1) StartupTrinket2 = items::TrinketIdFromIndex(i2);
    }
}

void TForm1::RandomStartingItems1Click(QObject*) {
    TForm2* form = items::EnsureStartupItemsForm(this);
    // The amount dialog lives only in this call; the unique_ptr destroys it on return, whether or
    // not it was accepted.
    const auto amount = std::make_unique<TForm17>(this);
    if (vcl::Application().ShowModal(*amount) != vcl::mrOk) return;

    StartupItems = form->CheckRandomItems(amount->Amount(), MainRand);

    // Clicking only while unchecked turns the challenge on and never toggles it back off.
    if (!CustomChallange1->Checked()) CustomChallange1->Click();
}
