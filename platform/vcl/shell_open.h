#pragma once
// ShellExecuteW "open" as a program meets it: a target that cannot be opened is told in a
// message box ("Error"), at once when nothing could be started, or as soon as the desktop's
// opener reports that it found no way to open it.

#include <string>

namespace vcl {

void ShellOpen(const std::string& target);

}  // namespace vcl
