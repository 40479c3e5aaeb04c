#include "platform/win/spawn.h"

#include <signal.h>
#include <spawn.h>

#include <cerrno>

extern char** environ;

namespace win {

int SpawnProgram(const std::vector<std::string>& argv, const SpawnOptions& options, pid_t* pid) {
    if (argv.empty()) return EINVAL;
    std::vector<char*> words;
    words.reserve(argv.size() + 1);
    for (const auto& w : argv) {
        if (w.find('\0') != std::string::npos) return EINVAL;
        words.push_back(const_cast<char*>(w.c_str()));
    }
    words.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.input >= 0) posix_spawn_file_actions_adddup2(&actions, options.input, 0);
    if (options.output >= 0) posix_spawn_file_actions_adddup2(&actions, options.output, 1);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // As Windows hands no handles to a program started without inheritance: keep only 0..2.
    // After the dup2s, so that the descriptors they copied from are closed too.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    if (options.ownSession) flags |= POSIX_SPAWN_SETSID;
#endif
    posix_spawnattr_setflags(&attr, flags);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);

    pid_t child = 0;
    const char* file = words[0];
    const int rc = options.searchPath
                       ? posix_spawnp(&child, file, &actions, &attr, words.data(), environ)
                       : posix_spawn(&child, file, &actions, &attr, words.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0 && pid) *pid = child;
    return rc;
}

}  // namespace win
