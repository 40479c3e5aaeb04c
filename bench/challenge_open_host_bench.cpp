// Opening a challenge that names many cheats, through the real host: this program is the host's
// movie peer, clicks "Open Challenge" and answers its dialogs. The cheat file holds 1,000
// cheats; the challenge names N of them, each cheat as often as N / 1,000. With the cheats
// window shown or hidden; the stand-in loader movie holds none of the patterns, so every
// switch-on searches the movie image.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "blackbox/support/peer_link.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The generated cheat file holds this many cheats, and the challenge repeats their names.
constexpr int kCheats = 1000;

std::string Hex(int i, int last) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "A0 B1 %02X %02X %02X", i & 0xFF, (i >> 8) & 0xFF, last);
    return buf;
}

void WriteFolder(const fs::path& dir, std::int64_t names) {
    fs::create_directories(dir / "Cheats");
    std::ofstream cheats(dir / "Cheats" / "many.xml");
    // All cheats sit in one group titled Many, which ENDGROUP closes.
    cheats << "<cheats><GROUP title=\"Many\"/>";
    for (int i = 0; i < kCheats; ++i)
        cheats << "<CHEAT><NAME>Cheat " << i << "</NAME><SEARCH>" << Hex(i, 0x5A)
               << "</SEARCH><ENABLED>" << Hex(i, 0x5B) << "</ENABLED><DISABLED>" << Hex(i, 0x5A)
               << "</DISABLED><EDIT title=\"V\" default=\"1\"><TARGET affect=\"0\" "
                  "startat=\"4\" type=\"UI8\"/></EDIT></CHEAT>";
    cheats << "<ENDGROUP/></cheats>";
    std::ofstream challenge(dir / "many.tovk");
    challenge << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<challenge><challengename>Many"
                 "</challengename><author/><description/><flags>2</flags><cheats>";
    // Name n refers to cheat n % 1000 and sets edit 0 to n % 7. For example, 12,500 names give
    // each cheat 12 or 13 entries.
    for (std::int64_t n = 0; n < names; ++n)
        challenge << "<cheat name=\"Cheat " << n % kCheats << "\"><edit id=\"0\" value=\"" << n % 7
                  << "\"/></cheat>";
    challenge << "</cheats></challenge>";
}

void OpenChallenge(benchmark::State& state) {
    const std::int64_t names = state.range(0);
    const bool windowShown = state.range(1) != 0;
    const fs::path dir =
        fs::temp_directory_path() / ("challenge_open_host_bench_" + std::to_string(::getpid()));
    WriteFolder(dir, names);
    {
        blackbox::PeerLink::Options options;
        options.workDir = dir.string();
        options.timeout = 120s;
        blackbox::PeerLink link(options);
        // The benchmark stops early if the host never connects or never sends load. Even then, the
        // scratch folder is still removed.
        if (!link.Connected() || !link.Expect("load")) {
            state.SkipWithError("the host did not start");
            fs::remove_all(dir);
            return;
        }
        // This answers the host's Loaded call. When shown is set, the EditCheats1 click then opens
        // the cheats window before any timing starts.
        link.Request("<invoke name=\"Loaded\" returntype=\"xml\"><arguments></arguments></invoke>");
        if (windowShown) link.Click("EditCheats1");
        for (auto _ : state) {
            // Answers are queued before the click, in the order the host asks for them: first the
            // file to open, then pressing Button1 in the dialog that follows.
            link.QueueAnswer("file " + (dir / "many.tovk").string());
            link.QueueAnswer("dialog\npress Button1");
            const auto started = std::chrono::steady_clock::now();
            const auto out = link.Click("OpenChallenge1");
            // Only the click's round trip is timed, and UseManualTime makes SetIterationTime the
            // reported figure.
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
            if (!out.done) {
                // break leaves the loop, so the host is still told to quit and is waited for.
                state.SkipWithError("Open Challenge did not end");
                break;
            }
            state.SetIterationTime(took.count());
        }
        // Quitting and waiting happen inside the block, so the link is gone before the folder is
        // removed.
        link.Request("<invoke name=\"Quit\" returntype=\"xml\"><arguments></arguments></invoke>");
        link.WaitHostExit(30s);
    }
    fs::remove_all(dir);
    state.counters["names"] = static_cast<double>(names);
}

// Each case runs three iterations. 1,000 names run both hidden and shown, 12,500 hidden, and
// 50,000 shown.
BENCHMARK(OpenChallenge)
    ->ArgNames({"names", "shown"})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({12500, 0})
    ->Args({50000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // When started with exactly --peer-relay and one argument, the binary runs as the relay and
    // returns its result instead of running benchmarks.
    if (argc == 3 && std::strcmp(argv[1], "--peer-relay") == 0)
        return blackbox::RunPeerRelay(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
