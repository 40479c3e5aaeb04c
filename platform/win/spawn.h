#pragma once
// The one way the host starts a program: every child gets the same clean start.

#include <sys/types.h>

#include <string>
#include <vector>

namespace win {

struct SpawnOptions {
    // Look argv[0] up in PATH when it holds no '/'.
    bool searchPath = true;
    // Its own session, so that the terminal's signals to the host do not reach it.
    bool ownSession = false;
    // Descriptors that become the child's standard input and output; -1 keeps the host's.
    int input = -1;
    int output = -1;
    // Started by a short-lived intermediate child, which is waited for before this returns:
    // the program is then nobody's child here, so the host holds nothing for it and need not
    // reap it (the system's init process does).
    bool detached = false;
};

// Starts argv[0] with argv as its arguments and the host's environment. The child starts with
// no signal blocked and every signal at its default (the host ignores SIGPIPE, for one), and
// with no descriptor open but 0, 1 and 2. It is not waited for here: the caller reaps it,
// unless it was started detached. 0, or the errno value that says why it could not be started
// (EINVAL for no words or a NUL inside one).
int SpawnProgram(const std::vector<std::string>& argv, const SpawnOptions& options, pid_t* pid);

}  // namespace win
