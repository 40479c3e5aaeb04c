// A challenge naming many cheats against a cheat file of 1,000: switching the challenge's
// cheats on, as Open and turning challenge mode on again do, with the cheats' patterns in the
// movie image and without them (then every switch-on searches the image).

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cheats/cheats_window.h"
#include "cheats/core/challenge.h"
#include "cheats/core/movie_patcher.h"
#include "platform/win/memory_regions.h"

namespace {

namespace fs = std::filesystem;

// The cheat file holds this many cheats, and challenge names wrap around it through n % kCheats.
constexpr int kCheats = 1000;

// One movie image of 1 MB in a fake address space.
class ImageMemory : public cheats::ProcessMemory {
  public:
    static constexpr std::uintptr_t kBase = 0x200000;
    static constexpr std::size_t kSize = 1 << 20;
    // A single 1 MB block at kBase, zero apart from the bytes FWS at its start; Fixture may also
    // write the cheats' patterns into it.
    ImageMemory() : bytes(kSize, 0) { std::memcpy(bytes.data(), "FWS", 3); }
    // The address space is described as three regions: free below kBase, the committed read-write
    // private image, and free from the image's end up to cheats::kMovieAddressLimit. Every address
    // gets an answer, so the call never returns false.
    bool Query(std::uintptr_t a, cheats::MemoryRegion& r) override {
        if (a < kBase)
            r = {0, kBase, win::MEM_FREE, win::PAGE_NOACCESS, 0};
        else if (a < kBase + kSize)
            r = {kBase, kSize, win::MEM_COMMIT, win::PAGE_READWRITE, win::MEM_PRIVATE};
        else
            r = {kBase + kSize, cheats::kMovieAddressLimit - (kBase + kSize), win::MEM_FREE,
                 win::PAGE_NOACCESS, 0};
        return true;
    }
    const std::uint8_t* Read(std::uintptr_t a, std::size_t) override {
        // Addresses are taken as offsets into bytes, so callers must stay inside kBase to kBase +
        // kSize. The length is ignored.
        return bytes.data() + (a - kBase);
    }
    void Write(std::uintptr_t a, const std::uint8_t* b, std::size_t n) override {
        // Writes land in bytes, so a switch-on's patch is seen by later reads in the same run.
        std::memcpy(bytes.data() + (a - kBase), b, n);
    }
    std::vector<std::uint8_t> bytes;
};

std::string Hex(int i, int last) {
    char buf[32];
    // This builds the pattern for cheat i: two fixed bytes, then i's low and high bytes, then
    // last. For example, i = 300 with 0x5A gives "A0 B1 2C 01 5A", so each of the 1,000 cheats
    // gets a distinct pattern.
    std::snprintf(buf, sizeof buf, "A0 B1 %02X %02X %02X", i & 0xFF, (i >> 8) & 0xFF, last);
    return buf;
}

struct Fixture {
    explicit Fixture(bool inImage) {
        dir = fs::temp_directory_path() / ("challenge_cheats_bench_" + std::to_string(getpid()));
        fs::create_directories(dir / "Cheats");
        std::ofstream file(dir / "Cheats" / "many.xml");
        file << "<cheats>";
        // SEARCH and DISABLED are the same bytes, and ENABLED differs only in its last byte, 0x5B
        // instead of 0x5A.
        for (int i = 0; i < kCheats; ++i)
            file << "<CHEAT><NAME>Cheat " << i << "</NAME><SEARCH>" << Hex(i, 0x5A)
                 << "</SEARCH><ENABLED>" << Hex(i, 0x5B) << "</ENABLED><DISABLED>" << Hex(i, 0x5A)
                 << "</DISABLED><EDIT title=\"V\" default=\"1\"><TARGET affect=\"0\" "
                    "startat=\"4\" type=\"UI8\"/></EDIT></CHEAT>";
        file << "</cheats>";
        file.close();
        if (inImage)
            for (int i = 0; i < kCheats; ++i) {
                const std::uint8_t p[5] = {0xA0, 0xB1, std::uint8_t(i & 0xFF),
                                           std::uint8_t((i >> 8) & 0xFF), 0x5A};
                // Each pattern is 5 bytes on an 8-byte stride from offset 16, so no two overlap.
                // The last one, cheat 999, starts at 8008, well inside the image.
                std::memcpy(memory.bytes.data() + 16 + 8 * i, p, 5);
            }
        const fs::path old = fs::current_path();
        // The form is built with dir as the working directory, so relative paths such as
        // Cheats/many.xml resolve inside the scratch folder. The old directory is restored right
        // after.
        fs::current_path(dir);
        form = std::make_unique<TForm5>(nullptr, map, memory);
        fs::current_path(old);
    }
    ~Fixture() {
        // The form is destroyed before the folder it read from is removed.
        form.reset();
        fs::remove_all(dir);
    }
    fs::path dir;
    ImageMemory memory;
    cheats::CheatMapType map;
    std::unique_ptr<TForm5> form;
};

void ShowChallenge(benchmark::State& state, bool inImage) {
    Fixture f(inImage);
    cheats::CHALLENGE challenge;
    for (std::int64_t n = 0; n < state.range(0); ++n) {
        // Names cycle through the cheats, so 2000 names name each cheat twice and 198000 name each
        // 198 times. Values cycle from 0 to 6.
        challenge.CheatNames.push_back("Cheat " + std::to_string(n % kCheats));
        challenge.CheatValues.push_back(static_cast<double>(n % 7));
    }
    // Each iteration switches on the whole list, and Iterations(1) makes that a single timed pass
    // for each size.
    for (auto _ : state) f.form->ShowChallengeCheats(challenge);
    state.counters["names"] = static_cast<double>(state.range(0));
}

void BM_ChallengeCheatsInImage(benchmark::State& state) { ShowChallenge(state, true); }
void BM_ChallengeCheatsNotInImage(benchmark::State& state) { ShowChallenge(state, false); }

BENCHMARK(BM_ChallengeCheatsInImage)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(198000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ChallengeCheatsNotInImage)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(198000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
