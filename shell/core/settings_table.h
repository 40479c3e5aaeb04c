#pragma once
// The host's stored options: every key of ./QVSettings.ini declared once, with its section,
// default, how it is put back when the movie reports Loaded, and what holds it. Window code
// reads, applies and collects the values generically from this table.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "base/profile_file.h"

namespace quorvane {

inline constexpr const char* kSettingsPath = "./QVSettings.ini";

// Window bounds stored as this were never saved: the window keeps its place.
inline constexpr int kNoWindowBound = -10000;
// Stored window bounds are brought into -kMaxWindowBound..kMaxWindowBound when they are read,
// before any arithmetic: an X window's geometry takes that range, and no sum of two of them
// overflows.
inline constexpr int kMaxWindowBound = 32767;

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

struct SettingKey {
    const char* section;
    const char* key;
    int def;
    Restore how;
    // What holds the value: the menu item's object name for the menu kinds; otherwise
    // "CSpinEdit1".."CSpinEdit3" (fields of Form10), "PosX", "PosY", "Width", "Height" (the main
    // window's outer bounds), "CurrentSeed" or "ShowChallangeWarning" (globals).
    const char* item;
    // Range of a ValueSet field or a window bound; lo > hi means none.
    int lo = 1;
    int hi = 0;
};

inline constexpr std::size_t kSettingCount = 29;

// In the order closing writes them, which is also the order a new file gets.
inline constexpr std::array<SettingKey, kSettingCount> kSettings{{
    {"Cheats", "ShowDmgOnHit", 0, Restore::UncheckThenClick, "ShowDamageOnHit1"},
    {"Cheats", "ShowEnemyHpOnHit", 0, Restore::UncheckThenClick, "ShowEnemyHPOnHit1"},
    {"Cheats", "ShowEnemyHpFracOnHit", 0, Restore::UncheckThenClick, "ShowEnemyHPNumbersOnHit1"},
    {"Fixes", "FixExplosive", 0, Restore::UncheckThenClick, "FixExplosiveDiharrea1"},
    {"Fixes", "FixChallengeFly", 0, Restore::UncheckThenClick, "FixChallangeRoomFlySpawn1"},
    {"Fixes", "FixHabit", 0, Restore::UncheckThenClick, "FixTheHabit1"},
    {"Fixes", "BlackBackground", 0, Restore::UncheckThenClick, "BlackBackground1"},
    {"Fixes", "DoubleBuffer", 0, Restore::UncheckThenClick, "DoubleBuffering1"},
    {"Fixes", "FixSecretRoomPlacement", 0, Restore::UncheckThenClick, "NewSecretMapGenAlgorithm1"},
    {"Fixes", "FixTelePillsDevil", 0, Restore::UncheckThenClick,
     "FixTelepillsCanTeleportToDevilRoom1"},
    {"Fixes", "FixItemDescription", 0, Restore::UncheckThenClick, "FixItemDescription1"},
    {"ScreenShots", "ShowItems", 0, Restore::UncheckThenClick, "ShowItems1"},
    {"Controller", "EnableXBoxController", 0, Restore::UncheckThenClick, "EnableXBoxControlelr1"},
    {"Controller", "EnableXBoxVibration", 0, Restore::UncheckThenClick, "EnableVibration1"},
    {"Record", "GifRecAnimDelay", 0, Restore::ValueSet, "CSpinEdit1", 0, 10000},
    {"Record", "GifRecCompLev", 3, Restore::ValueSet, "CSpinEdit2", 0, 9},
    {"Record", "GifRecRecordDelay", 33, Restore::ValueSet, "CSpinEdit3", 5, 10000},
    {"Window", "FixedRatio", 0, Restore::UncheckThenClick, "MaintainRatio1"},
    {"Window", "VectorResize", 0, Restore::UncheckThenClick, "VectorResize1"},
    {"Window", "PosX", kNoWindowBound, Restore::SetUnlessSentinel, "PosX", -kMaxWindowBound,
     kMaxWindowBound},
    {"Window", "PosY", kNoWindowBound, Restore::SetUnlessSentinel, "PosY", -kMaxWindowBound,
     kMaxWindowBound},
    {"Window", "Width", kNoWindowBound, Restore::SetUnlessSentinel, "Width", -kMaxWindowBound,
     kMaxWindowBound},
    {"Window", "Height", kNoWindowBound, Restore::SetUnlessSentinel, "Height", -kMaxWindowBound,
     kMaxWindowBound},
    {"Window", "UseWindowRenderingMode", 0, Restore::ReadOnlyAtCreate, "UseWindowRenderingMode1"},
    {"Challenge", "ShowChallangeWarning", 1, Restore::Flag, "ShowChallangeWarning"},
    {"SeedSettings", "UseSeed", 0, Restore::ClickIfUnchecked, "EnableSeededRandom1"},
    {"SeedSettings", "ReSeedOnDie", 0, Restore::ClickIfUnchecked, "NewSeedEachRun1"},
    {"SeedSettings", "Seed", 12345, Restore::ValueSet, "CurrentSeed"},
    {"Internals", "Use2ndSave", 0, Restore::UncheckThenHandlerNoSender, "Enable1"},
}};

// Indices into kSettings in the order Loaded applies them: the uncheck-then-click items,
// the window bounds (left, top, width, height), the two seed options, the second save,
// "Seed" then "ShowChallangeWarning", and last the three recording fields.
// "UseWindowRenderingMode" is not among them.
inline constexpr std::array<std::size_t, kSettingCount - 1> kApplyOrder{
    {0,  1,  2,  3,  4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 18,  // menu items
     19, 20, 21, 22,                                            // window bounds
     25, 26,                                                    // seed options
     28,                                                        // second save
     27, 24,                                                    // seed, challenge warning
     14, 15, 16}};                                              // recording fields

// One value per entry of kSettings, in its order.
using SettingValues = std::array<int, kSettingCount>;

// Index of a key in kSettings (exact name), or nothing.
std::optional<std::size_t> FindSetting(std::string_view key);

// True for the kinds whose value is an on/off option (stored as 1 or 0).
bool IsOption(Restore how);

// The value a field shows for v: v brought into the entry's range, or v when it has none.
int ClampSetting(const SettingKey& s, int v);

// One entry's stored value, or its default when missing or not an integer.
int ReadSetting(const TIniFile& ini, std::size_t index);

// The 28 values Loaded applies, ready to apply: options as 1 or 0, ranged fields clamped.
// The ReadOnlyAtCreate entry is not read and holds its default.
SettingValues ReadSettings(const TIniFile& ini);

// Writes all 29 entries in table order; options are written as 1 or 0.
void WriteSettings(TIniFile& ini, const SettingValues& values);

}  // namespace quorvane
