// The settings file: applied when the movie reports Loaded, written when the window closes.
// Every row of the table is handled by its holder and its kind; no setting is named here.

#include <QSpinBox>
#include <variant>

#include "capture/gif_windows.h"
#include "platform/vcl/application.h"
#include "shell/core/settings_table.h"
#include "shell/main_window.h"

using namespace quorvane;
using namespace shell;

namespace {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Clang 14 does not yet deduce an aggregate's template arguments by itself.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

constexpr int WindowBounds::*kBoundOf[] = {&WindowBounds::Left, &WindowBounds::Top,
                                           &WindowBounds::Width, &WindowBounds::Height};
constexpr void (TForm1::*kSetBound[])(int) = {&TForm1::SetOuterLeft, &TForm1::SetOuterTop,
                                              &TForm1::SetOuterWidth, &TForm1::SetOuterHeight};
constexpr QSpinBox* TForm10::*kFieldOf[] = {&TForm10::CSpinEdit1, &TForm10::CSpinEdit2,
                                            &TForm10::CSpinEdit3};

vcl::TMenuItem* ItemOf(const TForm1& form, const SettingKey& s) {
    const std::string_view name = std::get<MenuCheck>(s.holder).item;
    return form.FindItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

QSpinBox* FieldOf(TForm1& form, RecordingField f) {
    return capture::RecordingSettings(&form)->*kFieldOf[static_cast<std::size_t>(f)];
}

// What the holder holds now; bounds are the ones to store for the window.
int Held(TForm1& form, const WindowBounds& bounds, const SettingKey& s) {
    return std::visit(
        Overloaded{
            [&](const MenuCheck&) { return ItemOf(form, s)->Checked() ? 1 : 0; },
            [&](WindowBound b) { return bounds.*kBoundOf[static_cast<std::size_t>(b)]; },
            [&](RecordingField f) { return FieldOf(form, f)->value(); },
            [](std::int32_t* global) { return static_cast<int>(*global); },
            [](bool* flag) { return *flag ? 1 : 0; },
        },
        s.holder);
}

// Gives a value holder its value; menu checks are put back by their clicks instead.
void Hold(TForm1& form, const SettingKey& s, int v) {
    std::visit(Overloaded{
                   [](const MenuCheck&) {},
                   [&](WindowBound b) { (form.*kSetBound[static_cast<std::size_t>(b)])(v); },
                   [&](RecordingField f) { FieldOf(form, f)->setValue(v); },
                   [&](std::int32_t* global) { *global = v; },
                   [&](bool* flag) { *flag = v != 0; },
               },
               s.holder);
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
                    vcl::TMenuItem* item = ItemOf(*this, s);
                    item->SetChecked(false);
                    item->Click();
                }
                break;
            case Restore::ClickIfUnchecked:
                if (v != 0) {
                    vcl::TMenuItem* item = ItemOf(*this, s);
                    if (!item->Checked()) item->Click();
                }
                break;
            case Restore::UncheckThenHandlerNoSender:
                if (v != 0) {
                    vcl::TMenuItem* item = ItemOf(*this, s);
                    item->SetChecked(false);
                    item->OnClick(nullptr);
                }
                break;
            case Restore::SetUnlessSentinel:
                if (v != kNoWindowBound) Hold(*this, s, v);
                break;
            case Restore::ValueSet:
            case Restore::Flag:
                Hold(*this, s, v);
                break;
            case Restore::ReadOnlyAtCreate:
                break;
        }
    }
}

void TForm1::WriteSettingsFile() {
    const WindowBounds bounds = FullScreen1->Checked() ? SavedWindowBounds : OuterBounds();
    SettingValues values{};
    for (std::size_t i = 0; i < kSettings.size(); ++i)
        values[i] = Held(*this, bounds, kSettings[i]);
    TIniFile ini(kSettingsPath);
    WriteSettings(ini, values);
    std::string error;
    // The window closes in any case; the user learns that the options were not kept.
    if (!ini.UpdateFile(&error))
        vcl::Application().MessageBox(
            QString::fromStdString("The settings could not be saved to QVSettings.ini: " + error),
            "Error", vcl::MB_OK | vcl::MB_ICONERROR);
}
