// IRnd round trips through the movie peer: the real host over pipes, this program as the peer.

#include <benchmark/benchmark.h>

#include <cstring>

#include "blackbox/support/peer_link.h"

static void BM_IRndThroughMoviePeer(benchmark::State& state) {
    blackbox::PeerLink link;
    // The run is skipped unless the link is connected and Expect("load") succeeds.
    if (!link.Connected() || !link.Expect("load")) {
        state.SkipWithError("the host did not start");
        return;
    }
    const std::string request =
        "<invoke name=\"IRnd\" "
        "returntype=\"xml\"><arguments><number>100</number><number>3</number></arguments>"
        "</invoke>";
    for (auto _ : state) {
        // Each iteration is one full request and reply over the pipes. Real time is used because
        // most of it is spent waiting on the host.
        auto outcome = link.Request(request);
        if (!outcome.reply) {
            state.SkipWithError("no reply");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    // After the benchmark, the host is asked to quit and is given up to 10 seconds to exit.
    link.Request("<invoke name=\"Quit\" returntype=\"xml\"></invoke>");
    link.WaitHostExit(std::chrono::seconds(10));
}
BENCHMARK(BM_IRndThroughMoviePeer)->UseRealTime();

int main(int argc, char** argv) {
    // Started with --peer-relay and one more argument, the program acts as the relay for the host
    // and runs no benchmarks.
    if (argc == 3 && std::strcmp(argv[1], "--peer-relay") == 0)
        return blackbox::RunPeerRelay(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
