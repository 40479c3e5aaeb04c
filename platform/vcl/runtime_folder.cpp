#include "platform/vcl/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace vcl {
namespace {

// A folder of this user's alone: no link, owned by the user, nobody else may enter it.
bool Private(const std::string& dir) {
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return (st.st_mode & 0777) == 0700 || ::chmod(dir.c_str(), 0700) == 0;
}

}  // namespace

std::string EnsureRuntimeFolder() {
    if (const char* set = std::getenv("XDG_RUNTIME_DIR"); set && *set) return set;
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp && *tmp == '/' ? tmp : "/tmp";
    // The same folder at every start; should someone else hold that name, a fresh one.
    std::string dir = base + "/quorvane-runtime-" + std::to_string(::geteuid());
    ::mkdir(dir.c_str(), 0700);  // or there from an earlier start
    if (!Private(dir)) {
        std::string name = base + "/quorvane-runtime-XXXXXX";
        if (!::mkdtemp(name.data())) return {};
        dir = name;
    }
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    return dir;
}

}  // namespace vcl
