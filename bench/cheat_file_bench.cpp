// Start-up cost of reading the cheat files: 200 files of 50 cheats each (target: under 100 ms).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "cheats/core/cheat_file.h"

using namespace cheats;

namespace fs = std::filesystem;

namespace {

// Together with kCheatsPerFile this gives the 10,000 cheats that the check in BM_ReadCheatFiles
// expects the map to hold.
constexpr int kFiles = 200;
constexpr int kCheatsPerFile = 50;

// Emits count bytes, each as two uppercase hex digits and a space, so the text is 3 * count
// characters long. Each byte is the low 8 bits of seed * 131 + i * 17; for example, seed 0 and i 1
// give 17 = 0x11, written "11 ".
std::string HexBytes(int seed, int count) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < count; ++i) {
        const unsigned b = static_cast<unsigned>(seed * 131 + i * 17) & 0xFF;
        s += kDigits[b >> 4];
        s += kDigits[b & 15];
        s += ' ';
    }
    return s;
}

// A cheat file as the game's community writes them: groups of ten, two patterns per cheat,
// an editable value on every third.
std::string CheatFileText(int file) {
    std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<cheats>\n";
    for (int c = 0; c < kCheatsPerFile; ++c) {
        // Ids are unique across files: cheat 3 of file 2 gets 103.
        const int id = file * kCheatsPerFile + c;
        if (c % 10 == 0) s += "  <GROUP title=\"Group " + std::to_string(id / 10) + "\"/>\n";
        s += "  <CHEAT>\n    <NAME>Cheat " + std::to_string(id) + "</NAME>\n";
        for (int p = 0; p < 2; ++p) {
            s += "    <SEARCH>" + HexBytes(id + p, 24) + "</SEARCH>\n";
            s += "    <ENABLED>" + HexBytes(id + p + 7, 24) + "</ENABLED>\n";
            // DISABLED uses the same seed as SEARCH, so its bytes repeat the searched ones.
            s += "    <DISABLED>" + HexBytes(id + p, 24) + "</DISABLED>\n";
        }
        // Cheats 0, 3, ..., 48 get an EDIT, which makes 17 per file.
        if (c % 3 == 0)
            s += "    <EDIT title=\"Amount\" default=\"1.5\">\n"
                 "      <TARGET affect=\"0\" startat=\"$4\" type=\"DOUBLE\"/>\n"
                 "      <TARGET affect=\"1\" startat=\"12\" type=\"si32\"/>\n"
                 "    </EDIT>\n";
        s += "  </CHEAT>\n";
        if (c % 10 == 9) s += "  <ENDGROUP/>\n";
    }
    return s + "</cheats>\n";
}

class CheatFolder {
  public:
    CheatFolder() {
        std::string tmpl = (fs::temp_directory_path() / "cheatbenchXXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, so it needs the string's writable buffer.
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        root_ = tmpl;
        fs::create_directory(root_ / "Cheats");
        for (int f = 0; f < kFiles; ++f)
            std::ofstream(root_ / "Cheats" / ("cheats" + std::to_string(f) + ".xml"))
                << CheatFileText(f);
    }
    ~CheatFolder() { fs::remove_all(root_); }
    std::string Path() const { return root_.string(); }

  private:
    fs::path root_;
};

void BM_ReadCheatFiles(benchmark::State& state) {
    // The folder is built once, before the timed loop, so writing the 200 files is not measured.
    const CheatFolder folder;
    // This counter is never reset, so once any error is reported, every later iteration is skipped
    // too.
    int errors = 0;
    for (auto _ : state) {
        // A fresh map and tree each pass make every pass read all the files into empty containers.
        CheatMapType map;
        std::vector<CheatTreeNode> tree;
        ReadCheatFiles(folder.Path(), map, tree,
                       [&](const std::string&, const std::string&, bool) { ++errors; });
        if (map.size() != static_cast<std::size_t>(kFiles * kCheatsPerFile) || errors != 0)
            state.SkipWithError("cheat files were not all read");
        benchmark::DoNotOptimize(map);
        benchmark::DoNotOptimize(tree);
    }
    state.counters["cheats"] = kFiles * kCheatsPerFile;
}
BENCHMARK(BM_ReadCheatFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
