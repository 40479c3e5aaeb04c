// The shared test builders: every other test trusts them, so their own contract is checked.

#include "tests/support/builders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;
using test_support::Invoke;
using test_support::ReadWholeFile;

TEST(Invoke, WrapsTheArgumentsInThePlayersRequest) {
    EXPECT_EQ(Invoke("Loaded"),
              "<invoke name=\"Loaded\" returntype=\"xml\"><arguments></arguments></invoke>");
    EXPECT_EQ(Invoke("genMap", "<number>1</number><true/>"),
              "<invoke name=\"genMap\" returntype=\"xml\"><arguments><number>1</number><true/>"
              "</arguments></invoke>");
}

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
    std::string bytes(
        "a\r\n\0\xFF\x1A"
        "z",
        7);
    bytes += std::string(1 << 20, '\n');  // past any stream buffer
    for (const std::string& content : {std::string(), bytes}) {
        const fs::path p = dir_ / "f.bin";
        std::ofstream(p, std::ios::binary) << content;
        EXPECT_TRUE(ReadWholeFile(p) == content) << content.size() << " bytes";
    }
}

TEST_F(WholeFile, AMissingFileFailsAndNamesThePath) {
    const fs::path p = dir_ / "missing.txt";
    try {
        ReadWholeFile(p);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(p.string()), std::string::npos) << e.what();
    }
}

}  // namespace
