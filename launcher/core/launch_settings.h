#pragma once
// What the launcher reads from ./LaunchApps.ini and which program a click starts.

#include <string>

namespace launcher {

struct LaunchPaths {
    std::string OriginalTovikPath;  // a click in the upper part
    std::string QuorvaneTovikPath;  // a click in the lower part
};

// Section Settings, keys OriginalTovik and QuorvaneTovik, with the defaults "Tovik.exe" and
// "Thornwake CNF Quorvane.exe". A missing or unreadable file counts as all keys absent; a
// key present with an empty value gives an empty path.
LaunchPaths ReadLaunchPaths(const std::string& iniPath);

// The program a click starts: the upper one when clickY is above half the picture's width
// (integer division), else the lower one.
const std::string& ChooseProgram(const LaunchPaths& paths, int clickY, int imageWidth);

}  // namespace launcher
