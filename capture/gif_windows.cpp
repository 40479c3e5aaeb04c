/*
 * Builds the two GIF windows from their designer forms. The settings dialog is created once, on
 * demand, and kept in Form10, which its destructor clears. The progress dialog scales a 64-bit
 * frame-file size into the progress bar's int range, and turns a close or Escape into a hide
 * followed by the OnCancel callback.
 */
#include "capture/gif_windows.h"

#include <QProgressBar>
#include <QSpinBox>
#include <algorithm>
#include <climits>

#include "platform/vcl/window_helpers.h"
#include "ui_gif_progress.h"
#include "ui_gif_settings.h"

TForm10* Form10 = nullptr;

TForm10::TForm10(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::TForm10>()) {
    ui_->setupUi(this);
    vcl::AsToolWindow(this);
    CSpinEdit1 = ui_->CSpinEdit1;
    CSpinEdit2 = ui_->CSpinEdit2;
    CSpinEdit3 = ui_->CSpinEdit3;
}

TForm10::~TForm10() {
    if (Form10 == this) Form10 = nullptr;
}

void TForm10::showEvent(QShowEvent* event) {
    vcl::CentreOnOwner(this);
    QDialog::showEvent(event);
}

TForm10* capture::RecordingSettings(QWidget* owner) {
    if (!Form10) Form10 = new TForm10(owner);
    return Form10;
}

TForm9::TForm9(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::TForm9>()) {
    ui_->setupUi(this);
    vcl::AsToolWindow(this);
    ProgressBar1 = ui_->ProgressBar1;
    vcl::CentreOnOwner(this);
}

TForm9::~TForm9() = default;

// The smallest right shift that brings size within INT_MAX is chosen, and SetPosition shifts
// positions by the same amount and clamps them to the maximum. For example, 2^33 bytes needs a
// shift of 3, giving a range of 0 to 2^30.
void TForm9::SetMaximum(std::uint64_t size) {
    shift_ = 0;
    while ((size >> shift_) > static_cast<std::uint64_t>(INT_MAX)) ++shift_;
    ProgressBar1->setRange(0, static_cast<int>(size >> shift_));
}

void TForm9::SetPosition(std::uint64_t position) {
    ProgressBar1->setValue(static_cast<int>(std::min<std::uint64_t>(
        position >> shift_, static_cast<std::uint64_t>(ProgressBar1->maximum()))));
}

void TForm9::reject() {
    hide();
    // OnCancel may be unset, in which case closing only hides the window.
    if (OnCancel) OnCancel();
}
