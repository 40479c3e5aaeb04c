/*
 * Converts Qt's dialog results to VCL modal results, and makes every reject close with mrCancel.
 */
#include "platform/vcl/modal_form.h"

#include "platform/vcl/application.h"

namespace vcl {

int ModalResultOf(int dialogResult) {
    if (dialogResult == QDialog::Accepted) return mrOk;
    if (dialogResult == QDialog::Rejected) return mrCancel;
    return dialogResult;
}

void TModalForm::reject() { done(mrCancel); }

}  // namespace vcl
