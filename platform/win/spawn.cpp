#include "platform/win/spawn.h"

#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace win {
namespace {

int SpawnNow(bool searchPath, pid_t* child, const char* file,
             const posix_spawn_file_actions_t* actions, const posix_spawnattr_t* attr,
             char* const* argv) {
    return searchPath ? ::posix_spawnp(child, file, actions, attr, argv, environ)
                      : ::posix_spawn(child, file, actions, attr, argv, environ);
}

// What the intermediate child of a detached start hands back through shared memory.
struct DetachedResult {
    int rc;
    pid_t pid;
};

// The intermediate child only spawns and ends. It is a vfork child: it shares the host's
// memory, so that no copy of a large host's page tables makes each start slow, and the calling
// thread waits until it ends. It therefore allocates nothing (all it uses is made before) and
// hands its result back through a shared page. It ends at once, so the host waits for it here
// and the program it started belongs to the system's init process.
int SpawnDetached(bool searchPath, const char* file, const posix_spawn_file_actions_t* actions,
                  const posix_spawnattr_t* attr, char* const* argv, pid_t* pid) {
    void* page = ::mmap(nullptr, sizeof(DetachedResult), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return errno;
    auto* result = static_cast<DetachedResult*>(page);
    result->rc = ECHILD;  // stays so when the intermediate dies before it could start anything
    result->pid = -1;
    // No handler of the host's may run in the intermediate; the program gets a clean mask.
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &old);
    const pid_t middle = ::vfork();
    if (middle == 0) {
        pid_t child = -1;
        const int rc = SpawnNow(searchPath, &child, file, actions, attr, argv);
        result->pid = child;
        result->rc = rc;
        ::_exit(0);
    }
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    int rc = forkError;
    if (middle > 0) {
        int status = 0;
        while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
        }
        rc = result->rc;
        if (rc == 0 && pid) *pid = result->pid;
    }
    ::munmap(page, sizeof(DetachedResult));
    return rc;
}

}  // namespace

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
    const int rc =
        options.detached
            ? SpawnDetached(options.searchPath, file, &actions, &attr, words.data(), &child)
            : SpawnNow(options.searchPath, &child, file, &actions, &attr, words.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0 && pid) *pid = child;
    return rc;
}

}  // namespace win
