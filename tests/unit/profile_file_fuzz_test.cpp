// Fuzzing the settings file's round trip: whatever the file held, it reads, is written, reads
// back the same, and a second write gives the same bytes. Inputs are built from the pieces
// that matter to the reader (brackets, '=', ';', quotes, blanks, every line end, NULs,
// byte-order marks, broken UTF-8) around the program's own names, plus random bytes.
// QUORVANE_FUZZ_RUNS sets the number of inputs (default 3000), QUORVANE_FUZZ_SEED the first.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/profile_file.h"
#include "tests/support/builders.h"

namespace fs = std::filesystem;
using quorvane::TIniFile;

namespace {

unsigned long EnvNumber(const char* name, unsigned long def) {
    const char* v = std::getenv(name);
    if (!v || !*v) return def;
    char* end = nullptr;
    const unsigned long n = std::strtoul(v, &end, 10);
    return *end == '\0' ? n : def;
}

const std::vector<std::string> kSections = {"Window", "window", "Fixes", "SeedSettings", "A", ""};
const std::vector<std::string> kKeys = {"PosX", "posx", "Seed", "FixHabit", "k", "Width"};

const std::vector<std::string> kPieces = {
    "[",
    "]",
    "=",
    ";",
    " ",
    "\t",
    "\r",
    "\n",
    "\r\n",
    "\n\r",
    std::string(1, '\0'),
    "\xEF\xBB\xBF",
    "\xEF\xBB",
    "\xFF",
    "\xFE",
    "\xC3",
    "\xC3\xA9",
    "\xE2\x82\xAC",
    "\xED\xA0\x80",
    "\"",
    "'",
    "42",
    "-7",
    "$1F",
    "0x10",
    "2147483648",
    "abc",
    "\"42\"",
    "'9'",
    "\" 1 \"",
};

std::string Escaped(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            static const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

class Generator {
  public:
    explicit Generator(unsigned long seed) : rng_(static_cast<std::mt19937::result_type>(seed)) {}

    std::string File() {
        switch (Below(4)) {
            case 0:
                return RandomBytes();
            case 1:
                return Mutated(Lines());
            default:
                return Lines();
        }
    }

    // Edits the program might make before writing; returns how many.
    std::size_t Edit(TIniFile& ini) {
        const std::size_t n = Below(4);
        for (std::size_t i = n; i > 0; --i)
            ini.WriteInteger(Pick(kSections).empty() ? "Window" : Pick(kSections), Pick(kKeys),
                             static_cast<int>(rng_()));
        return n;
    }

  private:
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }
    const std::string& Pick(const std::vector<std::string>& v) { return v[Below(v.size())]; }

    std::string Piece() {
        switch (Below(6)) {
            case 0:
                return Pick(kSections);
            case 1:
                return Pick(kKeys);
            default:
                return Pick(kPieces);
        }
    }

    std::string Blanks() {
        static const std::vector<std::string> blanks = {" ", "\t", "  "};
        return Below(3) == 0 ? Pick(blanks) : "";
    }

    // Lines shaped like a settings file, with noise in every part.
    std::string Lines() {
        std::string out;
        if (Below(8) == 0) out += "\xEF\xBB\xBF";
        for (std::size_t n = Below(12); n > 0; --n) {
            switch (Below(6)) {
                case 0:
                    out += Blanks() + "[" + Blanks() + Pick(kSections) + Blanks() + "]";
                    break;
                case 1:
                    out += ";" + Piece();
                    break;
                case 2:
                    for (std::size_t k = Below(6); k > 0; --k) out += Piece();
                    break;
                default:
                    out += Blanks() + Pick(kKeys) + Blanks() + "=" + Blanks() + Piece() + Blanks();
                    break;
            }
            static const std::vector<std::string> ends = {"\r\n", "\n", "\r", "\r\n", ""};
            out += Pick(ends);
        }
        return out;
    }

    std::string Mutated(std::string s) {
        for (std::size_t n = 1 + Below(4); n > 0; --n) {
            const std::size_t at = s.empty() ? 0 : Below(s.size() + 1);
            switch (Below(3)) {
                case 0:
                    s.insert(at, Pick(kPieces));
                    break;
                case 1:
                    if (!s.empty() && at < s.size()) s.erase(at, 1 + Below(3));
                    break;
                default:
                    if (at < s.size()) s[at] = static_cast<char>(rng_());
                    break;
            }
        }
        return s;
    }

    std::string RandomBytes() {
        std::string s(Below(200), '\0');
        for (char& c : s)
            c = Below(4) == 0 ? static_cast<char>(rng_()) : "[]=;\r\n \"'a1"[Below(11)];
        return s;
    }

    std::mt19937 rng_;
};

class ProfileFileFuzz : public ::testing::Test {
  protected:
    void SetUp() override {
        // In memory where there is such a folder: each write is flushed to disk, which on a
        // real disk would make thousands of them slow.
        const fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string t = (base / "profile_fuzz.XXXXXX").string();
        dir_ = ::mkdtemp(t.data());
        path_ = (dir_ / "QVSettings.ini").string();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void Write(const std::string& bytes) const { std::ofstream(path_, std::ios::binary) << bytes; }
    std::string Read() const { return test_support::ReadWholeFile(path_); }
    // Every value the program's names and the generator's names can reach.
    static std::vector<std::string> Reads(const TIniFile& ini) {
        std::vector<std::string> out;
        for (const std::string& s : kSections)
            for (const std::string& k : kKeys) out.push_back(ini.ReadString(s, k, "\x01none"));
        return out;
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(ProfileFileFuzz, ReadWriteReadGivesTheSameValuesAndTheSameBytes) {
    const unsigned long runs = EnvNumber("QUORVANE_FUZZ_RUNS", 3000);
    const unsigned long seed = EnvNumber("QUORVANE_FUZZ_SEED", 1);
    for (unsigned long i = 0; i < runs; ++i) {
        Generator gen(seed + i);
        const std::string input = gen.File();
        Write(input);
        TIniFile first(path_);
        const std::size_t edits = gen.Edit(first);
        const std::vector<std::string> read1 = Reads(first);
        std::string error;
        ASSERT_TRUE(first.UpdateFile(&error)) << error << "\ninput " << Escaped(input);
        const std::string once = Read();

        TIniFile second(path_);
        const std::vector<std::string> read2 = Reads(second);
        ASSERT_TRUE(second.UpdateFile(&error)) << error;
        const std::string twice = Read();

        ASSERT_EQ(read2, read1) << "seed " << seed + i << ", input " << Escaped(input)
                                << "\nwritten " << Escaped(once);
        ASSERT_EQ(twice, once) << "seed " << seed + i << ", input " << Escaped(input);
        // Nothing that was read is lost: untouched, the file comes back byte for byte, at
        // most with an ending for its last line.
        if (edits == 0) {
            ASSERT_TRUE(once.starts_with(input) && once.size() - input.size() <= 2)
                << Escaped(input) << "\nwritten " << Escaped(once);
        }
        // Every line ends, with the ending it had or the file's own.
        ASSERT_TRUE(once.empty() || once.back() == '\n' || once.back() == '\r') << Escaped(input);
    }
}

}  // namespace
