#pragma once
// The runtime folder (XDG_RUNTIME_DIR) that Qt and the browser engine keep their sockets and
// locks in. Without one, Qt takes /tmp/runtime-USER and says so on standard error at every
// start; the program takes a folder of its own instead.

#include <string>

namespace vcl {

// When XDG_RUNTIME_DIR is unset or empty: makes a folder that only this user can use (mode
// 0700) under TMPDIR, else /tmp, and sets the variable to it; a set folder is left as it is,
// and so are Qt's words about it. Returns the folder in use, empty when none could be made.
std::string EnsureRuntimeFolder();

}  // namespace vcl
