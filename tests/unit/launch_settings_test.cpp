/*
 * Tests how the launcher reads LaunchApps.ini into its two program paths, falling back to defaults
 * for a missing file, key or section. They also cover choosing a path from the click row against
 * half the window width, and decoding the launcher's JPEG picture. File tests run in a fresh temp
 * folder per test, which the fixture creates in SetUp and deletes in TearDown. The reader must
 * take values in any case and spacing, drop unreadable lines, and leave the file unchanged.
 */
#include "launcher/core/launch_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/imaging/jpeg_image.h"
#include "tests/support/builders.h"

namespace fs = std::filesystem;

namespace {

class LaunchSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A parameterised test's name holds a '/': one folder, so TearDown removes it all.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '_';
        // The folder name joins the run's random seed with the test name. The ASSERT then checks
        // that the folder is a direct child of the temp folder, so remove_all in TearDown reaches
        // that one folder and nothing above it.
        dir = fs::temp_directory_path() /
              ("launch_settings_" +
               std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" + name);
        ASSERT_EQ(dir.parent_path(), fs::temp_directory_path());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // This writes in binary mode, so CR LF pairs and raw bytes reach the reader unchanged. Every
    // call writes the same LaunchApps.ini and returns its path.
    std::string Write(const std::string& bytes) {
        const fs::path p = dir / "LaunchApps.ini";
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    fs::path dir;
};

// A missing file is not an error; both paths take their defaults.
TEST_F(LaunchSettingsTest, MissingFileGivesTheDefaults) {
    const auto paths = launcher::ReadLaunchPaths((dir / "none.ini").string());
    EXPECT_EQ(paths.OriginalTovikPath, "Tovik.exe");
    EXPECT_EQ(paths.QuorvaneTovikPath, "Thornwake CNF Quorvane.exe");
}

struct IniCase {
    const char* name;
    const char* text;
    const char* original;
    const char* quorvane;
};

class LaunchSettingsFileTest : public LaunchSettingsTest,
                               public ::testing::WithParamInterface<IniCase> {};

TEST_P(LaunchSettingsFileTest, ReadsTheTwoKeys) {
    const auto paths = launcher::ReadLaunchPaths(Write(GetParam().text));
    EXPECT_EQ(paths.OriginalTovikPath, GetParam().original);
    EXPECT_EQ(paths.QuorvaneTovikPath, GetParam().quorvane);
}

// An empty value gives an empty path, not the default. Section and key names ignore case and
// surrounding blanks, while a value keeps its inner space ("a b"). A key under another section is
// ignored. Lines of stray bytes are dropped without losing the lines after them.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchSettingsFileTest,
    ::testing::Values(
        IniCase{"Empty", "", "Tovik.exe", "Thornwake CNF Quorvane.exe"},
        IniCase{"BothSet",
                "[Settings]\r\nOriginalTovik=/opt/game/Tovik\r\nQuorvaneTovik=../bin/host\r\n",
                "/opt/game/Tovik", "../bin/host"},
        IniCase{"OneSetOtherDefault", "[Settings]\nQuorvaneTovik=host\n", "Tovik.exe", "host"},
        IniCase{"EmptyValueIsAnEmptyPath", "[Settings]\nOriginalTovik=\n", "",
                "Thornwake CNF Quorvane.exe"},
        IniCase{"NamesIgnoreCaseAndBlanks", "[ settings ]\n  originaltovik =  a b  \n", "a b",
                "Thornwake CNF Quorvane.exe"},
        IniCase{"OtherSectionDoesNotCount", "[Other]\nOriginalTovik=x\n", "Tovik.exe",
                "Thornwake CNF Quorvane.exe"},
        IniCase{"GarbledBytesAreDropped",
                "\xff\xfejunk\n[Settings]\nQuorvaneTovik=ok\n\x01\x02=\x03\n", "Tovik.exe", "ok"}),
    [](const ::testing::TestParamInfo<IniCase>& info) { return info.param.name; });

// The launcher only reads its file: after 600,000 blank lines the section is still read, and
// the file is left exactly as it was.
TEST_F(LaunchSettingsTest, ALongFileIsReadWholeAndNeverWritten) {
    const std::string text = std::string(600000, '\n') + "[Settings]\nQuorvaneTovik=host\n";
    const std::string path = Write(text);
    EXPECT_EQ(launcher::ReadLaunchPaths(path).QuorvaneTovikPath, "host");
    // This uses EXPECT_TRUE on == rather than EXPECT_EQ, so a failure does not print both 600 KB
    // strings.
    EXPECT_TRUE(test_support::ReadWholeFile(path) == text) << "the file changed";
}

struct ClickCase {
    int y;
    int width;
    bool upper;
};

class ChooseProgramTest : public ::testing::TestWithParam<ClickCase> {};

// ChooseProgram returns the first path for the upper half and the second path otherwise.
TEST_P(ChooseProgramTest, HalfTheWidthIsTheThreshold) {
    const launcher::LaunchPaths paths{"upper", "lower"};
    EXPECT_EQ(launcher::ChooseProgram(paths, GetParam().y, GetParam().width),
              GetParam().upper ? "upper" : "lower");
}

// The threshold is width / 2 in integer division: 321 and 320 both give 160. So y = 159 is upper
// and y = 160 is lower. A negative y counts as upper, and a y past the picture (344) counts as
// lower.
INSTANTIATE_TEST_SUITE_P(Rows, ChooseProgramTest,
                         ::testing::Values(ClickCase{0, 321, true}, ClickCase{159, 321, true},
                                           ClickCase{160, 321, false}, ClickCase{161, 321, false},
                                           ClickCase{344, 321, false}, ClickCase{159, 320, true},
                                           ClickCase{160, 320, false}, ClickCase{-5, 321, true}),
                         [](const ::testing::TestParamInfo<ClickCase>& info) {
                             // Test names may not contain '-', so a negative y is named with 0
                             // plus "Negative".
                             return "Y" + std::to_string(info.param.y < 0 ? 0 : info.param.y) +
                                    (info.param.y < 0 ? "Negative" : "") + "Width" +
                                    std::to_string(info.param.width);
                         });

// Both empty input and data starting with a PNG signature are refused with ImageError.
TEST(DecodeJpeg, RefusesWhatIsNotAJpeg) {
    EXPECT_THROW(imaging::DecodeJpeg(std::vector<std::uint8_t>{}), imaging::ImageError);
    const std::string png = "\x89PNG\r\n\x1a\n0000IHDR";
    EXPECT_THROW(imaging::DecodeJpeg(std::vector<std::uint8_t>(png.begin(), png.end())),
                 imaging::ImageError);
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    const std::string bytes = test_support::ReadWholeFile(path);
    return {bytes.begin(), bytes.end()};
}

TEST(DecodeJpeg, DecodesTheLaunchersPictureAtItsSize) {
    const auto bytes = ReadFile(QUORVANE_SOURCE "/pictures/launcher.jpg");
    ASSERT_FALSE(bytes.empty());
    // Pixels are stored as RGB, three bytes each, in rows of 320. That makes at(x, y) start at
    // byte (y * 320 + x) * 3.
    const imaging::RgbImage image = imaging::DecodeJpeg(bytes);
    EXPECT_EQ(image.width, 320);
    EXPECT_EQ(image.height, 346);
    ASSERT_EQ(image.pixels.size(), 320u * 346u * 3u);
    // The upper half is night blue, the lower half ember red: the halves the click rule means.
    const auto at = [&](int x, int y) { return &image.pixels[(y * 320 + x) * 3]; };
    // Row 5 lies in the upper part and row 200 below the middle row, 173. The test compares blue
    // (byte 2) against red (byte 0) in each.
    EXPECT_GT(at(5, 5)[2], at(5, 5)[0]);
    EXPECT_GT(at(5, 200)[0], at(5, 200)[2]);
}

TEST(DecodeJpeg, TruncatedOrDamagedDataIsRefusedWholeAndNeverReadPastTheEnd) {
    const auto bytes = ReadFile(QUORVANE_SOURCE "/pictures/launcher.jpg");
    ASSERT_GT(bytes.size(), 1000u);
    // Cuts of 2, 20 and 200 bytes, and of half the file, must each throw rather than return a
    // partial image.
    for (std::size_t n : {std::size_t{2}, std::size_t{20}, std::size_t{200}, bytes.size() / 2}) {
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + n);
        EXPECT_THROW(imaging::DecodeJpeg(cut), imaging::ImageError) << n << " bytes";
    }
}

}  // namespace
