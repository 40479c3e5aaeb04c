// Menu handlers whose commands are not built yet. An option still keeps its check mark,
// so the settings file round-trips it; nothing else happens.

#include "shell/main_window.h"

namespace {
void Invert(vcl::TMenuItem* item) { item->SetChecked(!item->Checked()); }
}  // namespace

void TForm1::Backupsosol1Click(QObject*) {}
void TForm1::Replacesosol1Click(QObject*) {}
void TForm1::eleporttoRoom1Click(QObject*) {}
void TForm1::eleporttoFloor1Click(QObject*) {}
void TForm1::ShowItemsInfo1Click(QObject*) {}
void TForm1::ShowI1Click(QObject*) {}
void TForm1::EnableChallengeMode1Click(QObject*) { Invert(EnableChallengeMode1); }
void TForm1::OpenChallenge1Click(QObject*) {}
void TForm1::SaveChallenge1Click(QObject*) {}
void TForm1::ShowInfo1Click(QObject*) {}
void TForm1::FixItemDescription1Click(QObject*) { Invert(FixItemDescription1); }
void TForm1::ShowStats1Click(QObject*) {}
void TForm1::PoolEditor1Click(QObject*) {}
void TForm1::EditUps1Click(QObject*) {}
void TForm1::FloorEditor1Click(QObject*) {}
void TForm1::Debug1Click(QObject*) {}
void TForm1::Enable1Click(QObject*) { Invert(Enable1); }
void TForm1::Duplicateoriginalsave1Click(QObject*) {}
void TForm1::Backup1Click(QObject*) {}
void TForm1::Replace1Click(QObject*) {}
void TForm1::EnableXBoxControlelr1Click(QObject*) { Invert(EnableXBoxControlelr1); }
void TForm1::EnableVibration1Click(QObject*) { Invert(EnableVibration1); }
