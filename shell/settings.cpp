// The settings file: applied when the movie reports Loaded, written when the window closes.

#include <QSpinBox>

#include "capture/gif_windows.h"
#include "platform/vcl/application.h"
#include "shell/core/settings_table.h"
#include "shell/main_window.h"

using namespace quorvane;

namespace {

// The three spin edits of the recording settings dialog.
QSpinBox* RecordingField(QWidget* owner, const char* name) {
    const std::string n = name;
    TForm10* f = RecordingSettings(owner);
    if (n == "CSpinEdit1") return f->CSpinEdit1;
    if (n == "CSpinEdit2") return f->CSpinEdit2;
    if (n == "CSpinEdit3") return f->CSpinEdit3;
    return nullptr;
}

}  // namespace

void TForm1::ApplyStoredSettings() {
    SettingValues values;
    {
        const TIniFile ini(kSettingsPath);
        values = ReadSettings(ini);
    }  // the file is closed before anything is applied

    for (const std::size_t index : kApplyOrder) {
        const SettingKey& s = kSettings[index];
        const int v = values[index];
        switch (s.how) {
            case Restore::UncheckThenClick:
                if (v != 0) {
                    vcl::TMenuItem* item = FindItem(s.item);
                    item->SetChecked(false);
                    item->Click();
                }
                break;
            case Restore::ClickIfUnchecked:
                if (v != 0) {
                    vcl::TMenuItem* item = FindItem(s.item);
                    if (!item->Checked()) item->Click();
                }
                break;
            case Restore::UncheckThenHandlerNoSender:
                if (v != 0) {
                    Enable1->SetChecked(false);
                    Enable1Click(nullptr);
                }
                break;
            case Restore::SetUnlessSentinel: {
                if (v == kNoWindowBound) break;
                const std::string n = s.item;
                if (n == "PosX")
                    SetOuterLeft(v);
                else if (n == "PosY")
                    SetOuterTop(v);
                else if (n == "Width")
                    SetOuterWidth(v);
                else if (n == "Height")
                    SetOuterHeight(v);
                break;
            }
            case Restore::ValueSet:
                if (std::string(s.item) == "CurrentSeed")
                    CurrentSeed = v;
                else if (QSpinBox* field = RecordingField(this, s.item))
                    field->setValue(v);
                break;
            case Restore::Flag:
                ShowChallangeWarning = v != 0;
                break;
            case Restore::ReadOnlyAtCreate:
                break;
        }
    }
}

void TForm1::WriteSettingsAtClose() {
    const WindowBounds bounds = FullScreen1->Checked() ? SavedWindowBounds : OuterBounds();
    SettingValues values{};
    for (std::size_t i = 0; i < kSettings.size(); ++i) {
        const SettingKey& s = kSettings[i];
        const std::string n = s.item;
        if (s.how == Restore::Flag) {
            values[i] = ShowChallangeWarning ? 1 : 0;
        } else if (IsOption(s.how)) {
            values[i] = FindItem(s.item)->Checked() ? 1 : 0;
        } else if (n == "PosX") {
            values[i] = bounds.Left;
        } else if (n == "PosY") {
            values[i] = bounds.Top;
        } else if (n == "Width") {
            values[i] = bounds.Width;
        } else if (n == "Height") {
            values[i] = bounds.Height;
        } else if (n == "CurrentSeed") {
            values[i] = CurrentSeed;
        } else if (QSpinBox* field = RecordingField(this, s.item)) {
            values[i] = field->value();
        }
    }
    TIniFile ini(kSettingsPath);
    WriteSettings(ini, values);
    std::string error;
    // The window closes in any case; the user learns that the options were not kept.
    if (!ini.UpdateFile(&error))
        vcl::Application().MessageBox(
            QString::fromStdString("The settings could not be saved to QVSettings.ini: " + error),
            "Error", vcl::MB_OK | vcl::MB_ICONERROR);
}
