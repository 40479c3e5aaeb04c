// Menu handlers whose commands are not built yet. An option still keeps its check mark,
// so the settings file round-trips it; nothing else happens.

#include "shell/main_window.h"

namespace {
void Invert(vcl::TMenuItem* item) { item->SetChecked(!item->Checked()); }
}  // namespace

void TForm1::FormResize(QObject*) {}

void TForm1::akeScreenshot1Click(QObject*) {}
void TForm1::ShowItems1Click(QObject*) { Invert(ShowItems1); }
void TForm1::RecordGifAnimation1Click(QObject*) {}
void TForm1::SetInterval1Click(QObject*) {}
void TForm1::MaintainRatio1Click(QObject*) { Invert(MaintainRatio1); }
void TForm1::FullScreen1Click(QObject*) {}
void TForm1::VectorResize1Click(QObject*) { Invert(VectorResize1); }
void TForm1::UseWindowRenderingMode1Click(QObject*) { Invert(UseWindowRenderingMode1); }
void TForm1::SetWindowSizeToDefault1Click(QObject*) {}
void TForm1::LimitMouseMovementToScreen1Click(QObject*) {}
