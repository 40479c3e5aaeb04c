// The shared test builders: every other test trusts them, so their own contract is checked.

#include "tests/support/builders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::Invoke;
using test_support::ReadWholeFile;

// The arguments text is pasted verbatim between <arguments> and </arguments>. A call with no
// arguments still writes the empty pair.
TEST(Invoke, WrapsTheArgumentsInThePlayersRequest) {
    EXPECT_EQ(Invoke("Loaded"),
              "<invoke name=\"Loaded\" returntype=\"xml\"><arguments></arguments></invoke>");
    EXPECT_EQ(Invoke("genMap", "<number>1</number><true/>"),
              "<invoke name=\"genMap\" returntype=\"xml\"><arguments><number>1</number><true/>"
              "</arguments></invoke>");
}

// Each builder pastes its input without checking or escaping it. Num keeps "abc", an empty text
// and out-of-range "1e400" as given, and Str keeps & and < raw. Array numbers its properties from
// 0 by position.
TEST(Arguments, EncodeAsThePlayerDoes) {
    using test_support::Array;
    using test_support::Num;
    using test_support::Str;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {Num(0), "<number>0</number>"},
        {Num(-42), "<number>-42</number>"},
        {Num("2.9"), "<number>2.9</number>"},
        {Num("1e400"), "<number>1e400</number>"},
        {Num(std::string("abc")), "<number>abc</number>"},
        {Num(""), "<number></number>"},
        {Str("Bob & <co>"), "<string>Bob & <co></string>"},  // the caller escapes
        {Str(""), "<string></string>"},
        {Array({}), "<array></array>"},
        {Array({7, -1}),
         "<array><property id=\"0\"><number>7</number></property>"
         "<property id=\"1\"><number>-1</number></property></array>"},
    };
    for (const auto& [built, expected] : cases) EXPECT_EQ(built, expected);
}

// Each test gets a directory named after the process id, so test processes running side by side do
// not share files. TearDown removes the directory with everything in it.
class WholeFile : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("builders_test_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(WholeFile, ReadsEveryByteUnchanged) {
    // The explicit length of 7 keeps the embedded \0 and the bytes after it. The CR LF and the
    // control bytes catch any read that alters bytes the way a text-mode read can.
    std::string bytes(
        "a\r\n\0\xFF\x1A"
        "z",
        7);
    bytes += std::string(1 << 20, '\n');  // past any stream buffer
    // The empty file is checked first, then the full byte string, both written to the same path.
    for (const std::string& content : {std::string(), bytes}) {
        const fs::path p = dir_ / "f.bin";
        std::ofstream(p, std::ios::binary) << content;
        // EXPECT_TRUE on == prints only the size on failure, rather than dumping a megabyte of
        // contents.
        EXPECT_TRUE(ReadWholeFile(p) == content) << content.size() << " bytes";
    }
}

TEST_F(WholeFile, AMissingFileFailsAndNamesThePath) {
    const fs::path p = dir_ / "missing.txt";
    // Nothing creates missing.txt, so the read must throw. Returning normally is reported as a
    // failure.
    try {
        ReadWholeFile(p);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(p.string()), std::string::npos) << e.what();
    }
}

}  // namespace
