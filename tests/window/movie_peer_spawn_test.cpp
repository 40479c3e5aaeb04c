// What a movie peer inherits from the host: only its pipes and the standard error, with no
// signal blocked. Read from /proc while the real child (tests/fixtures/movie_peer_fixture.py)
// runs.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/flash/movie_peer.h"

namespace {

using namespace std::chrono_literals;

const std::string kFixture =
    "\"" QUORVANE_PYTHON "\" \"" QUORVANE_FIXTURES "/movie_peer_fixture.py\"";

// Far above what the interpreter opens for itself.
constexpr int kStrayFd = 200;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The pid of this process's child that runs the fixture; 0 for none.
pid_t FixtureChild() {
    const std::string me = std::to_string(::getpid());
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string stat = ReadAll(e.path() / "stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state, ppid;
        rest >> state >> ppid;
        if (ppid != me) continue;
        if (ReadAll(e.path() / "cmdline").find("movie_peer_fixture.py") == std::string::npos)
            continue;
        return static_cast<pid_t>(std::stol(e.path().filename().string()));
    }
    return 0;
}

// The hexadecimal mask of one "Sig...:" line of /proc/PID/status.
std::string StatusMask(pid_t pid, const std::string& key) {
    std::istringstream status(ReadAll("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0) return line.substr(key.size() + 1);
    return "?";
}

TEST(MoviePeerSpawnTest, PeerGetsNoStrayDescriptorAndNoBlockedSignal) {
    // A descriptor without close-on-exec and a blocked signal, as a library of the host's
    // might leave them.
    const int fd = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::dup2(fd, kStrayFd), kStrayFd);
    ::close(fd);
    sigset_t usr2, old;
    sigemptyset(&usr2);
    sigaddset(&usr2, SIGUSR2);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &usr2, &old), 0);

    flash::MoviePeer peer(kFixture, 30s);
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ::close(kStrayFd);
    ASSERT_TRUE(peer.Connected());
    // Answered: the interpreter runs the fixture by now.
    EXPECT_FALSE(
        peer.CallFunction(
                "<invoke name=\"echo\" returntype=\"xml\"><arguments></arguments></invoke>")
            .empty());

    const pid_t child = FixtureChild();
    ASSERT_GT(child, 0);
    const std::string fds = "/proc/" + std::to_string(child) + "/fd/";
    EXPECT_TRUE(std::filesystem::exists(fds + "0"));
    EXPECT_TRUE(std::filesystem::exists(fds + "1"));
    EXPECT_FALSE(std::filesystem::exists(fds + std::to_string(kStrayFd)));
    const std::string blocked = StatusMask(child, "SigBlk");
    EXPECT_EQ(blocked.find_first_not_of("\t 0"), std::string::npos) << blocked;
}

}  // namespace
