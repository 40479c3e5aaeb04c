/*
 * Reads and writes the rows of kSettings through a TIniFile. Reading turns options into 1 or 0,
 * clamps ranged values and leaves the rows Loaded skips at their defaults. Writing stores every
 * row in table order, options again as 1 or 0.
 */
#include "shell/core/settings_table.h"

#include <algorithm>

namespace shell {

bool IsOption(Restore how) { return how != Restore::ValueSet && how != Restore::SetUnlessSentinel; }

// lo > hi marks no range, so the default lo = 1, hi = 0 passes v through; PosX of 40000 becomes
// 32767.
int ClampSetting(const SettingKey& s, int v) { return s.lo > s.hi ? v : std::clamp(v, s.lo, s.hi); }

int ReadSetting(const quorvane::TIniFile& ini, std::size_t index) {
    const SettingKey& s = kSettings.at(index);
    return ini.ReadInteger(s.section, s.key, s.def);
}

SettingValues ReadSettings(const quorvane::TIniFile& ini) {
    SettingValues values{};
    for (std::size_t i = 0; i < kSettings.size(); ++i) {
        const SettingKey& s = kSettings[i];
        if (s.rank == Rank::NotAtLoaded) {
            values[i] = s.def;
            continue;
        }
        const int v = ReadSetting(ini, i);
        values[i] = IsOption(s.how) ? (v != 0 ? 1 : 0) : ClampSetting(s, v);
    }
    return values;
}

void WriteSettings(quorvane::TIniFile& ini, const SettingValues& values) {
    for (std::size_t i = 0; i < kSettings.size(); ++i) {
        const SettingKey& s = kSettings[i];
        ini.WriteInteger(s.section, s.key, IsOption(s.how) ? (values[i] != 0 ? 1 : 0) : values[i]);
    }
}

}  // namespace shell
