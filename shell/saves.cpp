// The main window's save commands: backup and replacement of the game's save and of the
// second save, duplication of the game's save as the second save, and the second-save option.

#include <string>

#include "cheats/cheats_window.h"
#include "platform/vcl/application.h"
#include "platform/win/win_paths.h"
#include "saves/core/save_store.h"
#include "shell/main_window.h"

using namespace vcl;

namespace {

const QString kProblems = "Problems?";
const QString kSolFilter = "*.sol (Shared Object)|*.sol";

void Inform(const QString& text) {
    Application().MessageBox(text, kProblems, MB_OK | MB_ICONINFORMATION);
}

// A copy that failed: nothing was replaced, and the user is told why.
void ReportFailure(const QString& what, const std::string& error) {
    Application().MessageBox(what + "\n" + QString::fromStdString(error), kProblems,
                             MB_OK | MB_ICONERROR);
}

std::optional<std::string> Find(std::string_view file, const QString& notFound) {
    auto path = saves::FindSave(saves::StoreFolder(), file);
    if (!path) Inform(notFound);
    return path;
}

std::optional<QString> AskFile(QWidget* parent, FileDialogKind kind, const QString& title) {
    FileDialogRequest request;
    request.kind = kind;
    request.title = title;
    request.fileName = "so.sol";
    request.filter = kSolFilter;
    return Application().FileDialog(request, parent);
}

void Backup(QWidget* parent, std::string_view file, const QString& notFound) {
    const auto save = Find(file, notFound);
    if (!save) return;
    const auto chosen = AskFile(parent, FileDialogKind::Save, "Backup so.sol");
    if (!chosen) return;
    const std::string target = saves::BackupTarget(chosen->toStdString());
    std::string error;
    if (!saves::CopySave(*save, target, false, &error))
        ReportFailure("The backup was not written.", error);
}

// Runs change with the movie unloaded, loads it again from its start and marks every
// cheat off: the reloaded movie holds none of the old image's patches. The settings are
// written first: the reloaded movie's Loaded reads the file and applies it, and would
// otherwise put back the options of the last close over the ones chosen since.
template <typename Change>
void WithMovieUnloaded(TForm1& f, Change change) {
    f.WriteSettingsFile();
    const QString movie = f.ShockwaveFlash1->Movie();
    f.ShockwaveFlash1->LoadMovie(0, " ");
    change();
    f.ShockwaveFlash1->SetMovie(movie);
    if (Form5) Form5->ResetCheats();
    f.ClearChallengeMode();
}

void Replace(TForm1& f, std::string_view file, const QString& notFound) {
    const auto save = Find(file, notFound);
    if (!save) return;
    const auto chosen = AskFile(&f, FileDialogKind::Open, "Replace so.sol");
    if (!chosen) return;
    std::string error;
    if (Application().MessageBox("Do you want to backup it before replacing?", "Backup",
                                 MB_YESNO | MB_ICONQUESTION) == IDYES &&
        !saves::CopySave(*save, saves::BakName(*save), false, &error)) {
        // The user wanted the old save kept; without its backup nothing is replaced.
        ReportFailure("The backup was not written; the save was not replaced.", error);
        return;
    }
    const bool secondSave = file == saves::kSecondSaveFile;
    WithMovieUnloaded(f, [&] {
        if (!saves::CopySave(chosen->toStdString(), *save, secondSave, &error))
            ReportFailure("The save was not replaced.", error);
    });
}
}  // namespace

void TForm1::Backupsosol1Click(QObject*) { Backup(this, saves::kSaveFile, "Couldn't find so.sol"); }

void TForm1::Backup1Click(QObject*) {
    Backup(this, saves::kSecondSaveFile, "Couldn't find qv.sol");
}

void TForm1::Replacesosol1Click(QObject*) {
    Replace(*this, saves::kSaveFile, "Couldn't find original so.sol");
}

void TForm1::Replace1Click(QObject*) {
    Replace(*this, saves::kSecondSaveFile, "Couldn't find qv.sol");
}

void TForm1::Duplicateoriginalsave1Click(QObject*) {
    const std::string store = saves::StoreFolder();
    const auto save = Find(saves::kSaveFile, "Couldn't find so.sol");
    if (!save) return;
    const auto second = saves::SavePath(store, saves::kSecondSaveFile);
    if (!second) return;  // the store changed under us; so.sol was just found in it
    if (win::FileExists(*second) &&
        Application().MessageBox("The 2nd save already exits,\ndo you want to replace it?",
                                 "Replace?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    std::string error;
    WithMovieUnloaded(*this, [&] {
        if (!saves::CopySave(*save, *second, true, &error))
            ReportFailure("The 2nd save was not written.", error);
    });
}

void TForm1::Enable1Click(QObject* Sender) {
    Enable1->SetChecked(!Enable1->Checked());
    if (Sender)
        Application().MessageBox("Please Restart the game in order to apply the changes", "Restart",
                                 MB_OK | MB_ICONINFORMATION);
}
