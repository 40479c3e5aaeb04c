#include "launcher/core/launch_settings.h"

#include "base/profile_file.h"

namespace launcher {

LaunchPaths ReadLaunchPaths(const std::string& iniPath) {
    const quorvane::TIniFile ini(iniPath);
    return {ini.ReadString("Settings", "OriginalTovik", "Tovik.exe"),
            ini.ReadString("Settings", "QuorvaneTovik", "Thornwake CNF Quorvane.exe")};
}

const std::string& ChooseProgram(const LaunchPaths& paths, int clickY, int imageWidth) {
    // Half the width, not the height, as the launcher always compared: at the picture's size
    // rows 0 to 159 start the unmodded game.
    const int half = imageWidth / 2;
    return clickY < half ? paths.OriginalTovikPath : paths.QuorvaneTovikPath;
}

}  // namespace launcher
