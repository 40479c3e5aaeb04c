#pragma once
// The host's stored options: every key of ./QVSettings.ini declared once, with its section,
// default, what holds it, how it is put back when the movie reports Loaded and when. Window
// code reads, applies and collects the values generically from this table: a new setting is
// one row.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "base/profile_file.h"
#include "shell/core/globals.h"

namespace shell {

inline constexpr const char* kSettingsPath = "./QVSettings.ini";

// Window bounds stored as this were never saved: the window keeps its place.
inline constexpr int kNoWindowBound = -10000;
// Stored window bounds are brought into -kMaxWindowBound..kMaxWindowBound when they are read,
// before any arithmetic: an X window's geometry takes that range, and no sum of two of them
// overflows.
inline constexpr int kMaxWindowBound = 32767;

// What holds a stored value.
struct MenuCheck {  // the check of the main menu's item of this object name
    std::string_view item;
    bool operator==(const MenuCheck&) const = default;
};
enum class WindowBound { Left, Top, Width, Height };               // the main window's outer bounds
enum class RecordingField { CSpinEdit1, CSpinEdit2, CSpinEdit3 };  // the fields of Form10
using Holder = std::variant<MenuCheck, WindowBound, RecordingField, std::int32_t*, bool*>;

// How a stored value is put back at Loaded.
enum class Restore {
    UncheckThenClick,            // menu item: when on, uncheck it and run its click
    ValueSet,                    // field or global takes the value (clamped when a range is given)
    SetUnlessSentinel,           // window bound: set unless kNoWindowBound
    ReadOnlyAtCreate,            // menu item read by FormCreate only; not applied at Loaded
    Flag,                        // global flag = (value is not 0)
    ClickIfUnchecked,            // menu item: when on and unchecked, run its click
    UncheckThenHandlerNoSender,  // menu item: when on, uncheck it and run its handler, no sender
};

// When Loaded applies a value: lower ranks first, rows of one rank in table order.
enum class Rank {
    Options,
    WindowBounds,
    SeedOptions,
    SecondSave,
    Seed,
    ChallengeWarning,
    RecordingFields,
    NotAtLoaded,  // read by FormCreate alone
};

struct SettingKey {
    const char* section;
    const char* key;
    int def;
    Holder holder;
    Restore how;
    Rank rank;
    // Range of a ValueSet field or a window bound; lo > hi means none.
    int lo = 1;
    int hi = 0;
};

// In the order closing writes them, which is also the order a new file gets.
inline constexpr auto kSettings = std::to_array<SettingKey>({
    // clang-format off
    {"Cheats", "ShowDmgOnHit", 0, MenuCheck{"ShowDamageOnHit1"}, Restore::UncheckThenClick, Rank::Options},
    {"Cheats", "ShowEnemyHpOnHit", 0, MenuCheck{"ShowEnemyHPOnHit1"}, Restore::UncheckThenClick, Rank::Options},
    {"Cheats", "ShowEnemyHpFracOnHit", 0, MenuCheck{"ShowEnemyHPNumbersOnHit1"}, Restore::UncheckThenClick, Rank::Options},
    {"Fixes", "FixExplosive", 0, MenuCheck{"FixExplosiveDiharrea1"}, Restore::UncheckThenClick, Rank::Options},
    {"Fixes", "FixChallengeFly", 0, MenuCheck{"FixChallangeRoomFlySpawn1"}, Restore::UncheckThenClick, Rank::Options},
    {"Fixes", "FixHabit", 0, MenuCheck{"FixTheHabit1"}, Restore::UncheckThenClick, Rank::Options},
    {"Fixes", "BlackBackground", 0, MenuCheck{"BlackBackground1"}, Restore::UncheckThenClick, Rank::Options},
    {"Fixes", "DoubleBuffer", 0, MenuCheck{"DoubleBuffering1"}, Restore::UncheckThenClick, Rank::Options},
    {"Fixes", "FixSecretRoomPlacement", 0, MenuCheck{"NewSecretMapGenAlgorithm1"}, Restore::UncheckThenClick, Rank::Options},
    {"Fixes", "FixTelePillsDevil", 0, MenuCheck{"FixTelepillsCanTeleportToDevilRoom1"}, Restore::UncheckThenClick, Rank::Options},
    {"Fixes", "FixItemDescription", 0, MenuCheck{"FixItemDescription1"}, Restore::UncheckThenClick, Rank::Options},
    {"ScreenShots", "ShowItems", 0, MenuCheck{"ShowItems1"}, Restore::UncheckThenClick, Rank::Options},
    {"Controller", "EnableXBoxController", 0, MenuCheck{"EnableXBoxControlelr1"}, Restore::UncheckThenClick, Rank::Options},
    {"Controller", "EnableXBoxVibration", 0, MenuCheck{"EnableVibration1"}, Restore::UncheckThenClick, Rank::Options},
    {"Record", "GifRecAnimDelay", 0, RecordingField::CSpinEdit1, Restore::ValueSet, Rank::RecordingFields, 0, 10000},
    {"Record", "GifRecCompLev", 3, RecordingField::CSpinEdit2, Restore::ValueSet, Rank::RecordingFields, 0, 9},
    {"Record", "GifRecRecordDelay", 33, RecordingField::CSpinEdit3, Restore::ValueSet, Rank::RecordingFields, 5, 10000},
    {"Window", "FixedRatio", 0, MenuCheck{"MaintainRatio1"}, Restore::UncheckThenClick, Rank::Options},
    {"Window", "VectorResize", 0, MenuCheck{"VectorResize1"}, Restore::UncheckThenClick, Rank::Options},
    {"Window", "PosX", kNoWindowBound, WindowBound::Left, Restore::SetUnlessSentinel, Rank::WindowBounds, -kMaxWindowBound, kMaxWindowBound},
    {"Window", "PosY", kNoWindowBound, WindowBound::Top, Restore::SetUnlessSentinel, Rank::WindowBounds, -kMaxWindowBound, kMaxWindowBound},
    {"Window", "Width", kNoWindowBound, WindowBound::Width, Restore::SetUnlessSentinel, Rank::WindowBounds, -kMaxWindowBound, kMaxWindowBound},
    {"Window", "Height", kNoWindowBound, WindowBound::Height, Restore::SetUnlessSentinel, Rank::WindowBounds, -kMaxWindowBound, kMaxWindowBound},
    {"Window", "UseWindowRenderingMode", 0, MenuCheck{"UseWindowRenderingMode1"}, Restore::ReadOnlyAtCreate, Rank::NotAtLoaded},
    {"Challenge", "ShowChallangeWarning", 1, &ShowChallangeWarning, Restore::Flag, Rank::ChallengeWarning},
    {"SeedSettings", "UseSeed", 0, MenuCheck{"EnableSeededRandom1"}, Restore::ClickIfUnchecked, Rank::SeedOptions},
    {"SeedSettings", "ReSeedOnDie", 0, MenuCheck{"NewSeedEachRun1"}, Restore::ClickIfUnchecked, Rank::SeedOptions},
    {"SeedSettings", "Seed", 12345, &CurrentSeed, Restore::ValueSet, Rank::Seed},
    {"Internals", "Use2ndSave", 0, MenuCheck{"Enable1"}, Restore::UncheckThenHandlerNoSender, Rank::SecondSave},
    // clang-format on
});

inline constexpr std::size_t kSettingCount = kSettings.size();

// Index of a key in kSettings (exact name), or nothing.
constexpr std::optional<std::size_t> FindSetting(std::string_view key) {
    for (std::size_t i = 0; i < kSettings.size(); ++i)
        if (key == kSettings[i].key) return i;
    return std::nullopt;
}

// The one key FormCreate reads.
inline constexpr std::size_t kRenderingModeSetting = FindSetting("UseWindowRenderingMode").value();

// FormCreate's key and no other is left out of Loaded, and the menu kinds are held by a menu
// item's check.
static_assert(std::ranges::all_of(kSettings, [](const SettingKey& s) {
    const bool menu = s.how == Restore::UncheckThenClick || s.how == Restore::ClickIfUnchecked ||
                      s.how == Restore::UncheckThenHandlerNoSender ||
                      s.how == Restore::ReadOnlyAtCreate;
    return (s.how == Restore::ReadOnlyAtCreate) == (s.rank == Rank::NotAtLoaded) &&
           menu == std::holds_alternative<MenuCheck>(s.holder);
}));

// Indices into kSettings in the order Loaded applies them: by rank, rows of one rank in
// table order.
inline constexpr auto kApplyOrder = [] {
    constexpr auto applied = [](const SettingKey& s) { return s.rank != Rank::NotAtLoaded; };
    std::array<std::size_t, std::ranges::count_if(kSettings, applied)> order{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < kSettings.size(); ++i) {
        if (!applied(kSettings[i])) continue;
        // Insertion after every row of a lower or equal rank keeps the sort stable.
        std::size_t at = n++;
        for (; at > 0 && kSettings[order[at - 1]].rank > kSettings[i].rank; --at)
            order[at] = order[at - 1];
        order[at] = i;
    }
    return order;
}();

// One value per entry of kSettings, in its order.
using SettingValues = std::array<int, kSettingCount>;

// True for the kinds whose value is an on/off option (stored as 1 or 0).
bool IsOption(Restore how);

// The value a field shows for v: v brought into the entry's range, or v when it has none.
int ClampSetting(const SettingKey& s, int v);

// One entry's stored value, or its default when missing or not an integer.
int ReadSetting(const quorvane::TIniFile& ini, std::size_t index);

// The values Loaded applies, ready to apply: options as 1 or 0, ranged fields clamped.
// The entries not applied at Loaded are not read and hold their defaults.
SettingValues ReadSettings(const quorvane::TIniFile& ini);

// Writes all entries in table order; options are written as 1 or 0.
void WriteSettings(quorvane::TIniFile& ini, const SettingValues& values);

}  // namespace shell
