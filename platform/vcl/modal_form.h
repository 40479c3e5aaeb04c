#pragma once
// Modal results as the VCL gives them, from Qt's dialogs.

#include <QDialog>

namespace vcl {

// What a dialog closed with, as a modal result: accept() is mrOk, reject() mrCancel; a VCL
// result passed to done() stays as it is.
int ModalResultOf(int dialogResult);

// The small OK/Cancel dialogs: closing one by Escape or its window frame is Cancel, so it
// closes with mrCancel as its Cancel button does, whoever shows it.
class TModalForm : public QDialog {
    Q_OBJECT
  public:
    using QDialog::QDialog;

    void reject() override;
};

}  // namespace vcl
