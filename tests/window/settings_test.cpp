// The settings file: read and applied at Loaded, written at close.

#include <gtest/gtest.h>

#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <variant>

#include "base/profile_file.h"
#include "shell/core/settings_table.h"
#include "support/main_window_fixture.h"

namespace {

class SettingsTest : public MainWindowTest {
  protected:
    // Sends the fixture's "Loaded" request, which is when the settings file is read and applied.
    void Loaded() { Request("Loaded"); }
    void Close() { form->close(); }
    // The -12345 fallback means a missing key reads as that value and fails any check against a
    // real one.
    int Stored(const char* section, const char* key) {
        return quorvane::TIniFile(PathOf("QVSettings.ini")).ReadInteger(section, key, -12345);
    }
};

class RenderingModeSetting : public SettingsTest {
    // The file is there before the window is created, so this fixture checks what happens at
    // creation, before any Loaded.
    void BeforeCreate() override {
        WriteFile("QVSettings.ini", "[Window]\r\nUseWindowRenderingMode=7\r\n");
    }
};

}  // namespace

TEST_F(SettingsTest, WithoutAFileLoadedKeepsDefaultsAndCloseWritesEveryKeyOfTheTable) {
    // These are moved off their defaults first, so the checks show that Loaded itself puts the
    // defaults back when no file exists.
    CurrentSeed = 5;
    ShowChallangeWarning = false;
    Loaded();
    EXPECT_EQ(CurrentSeed, 12345);
    EXPECT_TRUE(ShowChallangeWarning);
    EXPECT_TRUE(player->calls.empty());
    for (vcl::TMenuItem* item : form->MenuItems())
        EXPECT_FALSE(item->Checked()) << item->Name().toStdString();
    Close();
    const std::string text = ReadFile("QVSettings.ini");
    // Each key must appear later than the one before, in the table's order. The "\r\n" prefix
    // makes a match count only at the start of a line, and since it starts at 0 the first key
    // cannot sit at the very start of the file.
    std::size_t last = 0;
    for (const shell::SettingKey& s : shell::kSettings) {
        const char* key = s.key;
        const std::size_t at = text.find(std::string("\r\n") + key + "=");
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, last) << key << " out of order";
        last = at;
    }
    EXPECT_EQ(Stored("SeedSettings", "Seed"), 12345);
    EXPECT_EQ(Stored("Record", "GifRecCompLev"), 3);
    EXPECT_EQ(Stored("Record", "GifRecRecordDelay"), 33);
    EXPECT_EQ(Stored("Challenge", "ShowChallangeWarning"), 1);
    EXPECT_EQ(Stored("Fixes", "FixHabit"), 0);
}

TEST_F(SettingsTest, StoredOptionsRunTheSameHandlerAsAClick) {
    struct Case {
        const char* section;
        const char* key;
        const char* item;
        std::vector<std::string> calls;
    } cases[] = {
        {"Fixes",
         "FixHabit",
         "FixTheHabit1",
         {"<invoke name=\"externalCallBackFixFlags\" "
          "returntype=\"xml\"><arguments><number>3</number><true/>"
          "</arguments></invoke>"}},
        {"Fixes",
         "FixChallengeFly",
         "FixChallangeRoomFlySpawn1",
         {"<invoke name=\"externalCallBackFixFlags\" "
          "returntype=\"xml\"><arguments><number>2</number>"
          "<number>1800</number></arguments></invoke>"}},
        {"Cheats",
         "ShowEnemyHpFracOnHit",
         "ShowEnemyHPNumbersOnHit1",
         {"<invoke name=\"externalCallBackFixFlags\" "
          "returntype=\"xml\"><arguments><number>7</number><true/>"
          "</arguments></invoke>"}},
        {"Fixes",
         "BlackBackground",
         "BlackBackground1",
         {"<invoke name=\"externalChangeBackground\" "
          "returntype=\"xml\"><arguments><true/></arguments></invoke>"}},
        {"SeedSettings",
         "UseSeed",
         "EnableSeededRandom1",
         {"<invoke name=\"externalCallBackUseControlRand\" "
          "returntype=\"xml\"><arguments><number>1</number>"
          "</arguments></invoke>"}},
        {"Fixes", "FixSecretRoomPlacement", "NewSecretMapGenAlgorithm1", {}},
        {"Fixes", "DoubleBuffer", "DoubleBuffering1", {}},
        {"Internals", "Use2ndSave", "Enable1", {}},
        {"Window", "FixedRatio", "MaintainRatio1", {}},
    };
    // Each row starts with its item unchecked and empty logs, then writes a file holding only that
    // one key.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        form->FindItem(c.item)->SetChecked(false);
        player->calls.clear();
        driver.boxes.clear();
        // The spaces around "= 1 " check that the value is read with them trimmed.
        WriteFile("QVSettings.ini", std::string("[") + c.section + "]\r\n" + c.key + " = 1 \r\n");
        Loaded();
        EXPECT_TRUE(form->FindItem(c.item)->Checked());
        // The calls the player saw must be exactly those a click on the item would make; rows with
        // an empty list make none.
        EXPECT_EQ(player->calls, c.calls);
        EXPECT_TRUE(driver.boxes.empty());  // the second save comes back without its restart notice
    }
    // The DoubleBuffer row also switches on double buffering on the flash control, not just the
    // check.
    EXPECT_TRUE(form->ShockwaveFlash1->DoubleBuffered());
}

TEST_F(SettingsTest, SeedOptionsAreOnlyClickedWhenUnchecked) {
    form->EnableSeededRandom1->SetChecked(true);
    WriteFile("QVSettings.ini", "[SeedSettings]\r\nUseSeed=1\r\nReSeedOnDie=1\r\nSeed=42\r\n");
    Loaded();
    // UseSeed's item was already checked, so its handler is not run again and no player call is
    // made. The seed value is still taken from the file.
    EXPECT_TRUE(form->EnableSeededRandom1->Checked());
    EXPECT_TRUE(form->NewSeedEachRun1->Checked());
    EXPECT_TRUE(player->calls.empty());
    EXPECT_EQ(CurrentSeed, 42);
}

TEST_F(SettingsTest, OptionsStoredOffAreLeftAlone) {
    // The item is on and the file stores 0: a stored 0 does not switch an item off.
    form->FixTheHabit1->SetChecked(true);
    WriteFile("QVSettings.ini", "[Fixes]\r\nFixHabit=0\r\n");
    Loaded();
    EXPECT_TRUE(form->FixTheHabit1->Checked());
    EXPECT_TRUE(player->calls.empty());
}

TEST_F(SettingsTest, WindowBoundsAndRecordingValues) {
    // The window is shown and exposed first, so its outer bounds are real ones to compare against.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const WindowBounds before = form->OuterBounds();
    WriteFile("QVSettings.ini",
              "[Window]\r\nPosX=0\r\nPosY=-10000\r\nWidth=900\r\n[Record]\r\nGifRecCompLev=15\r\n");
    Loaded();
    const WindowBounds after = form->OuterBounds();
    // PosX=0 and Width=900 take effect. PosY=-10000 is not applied, so Top stays where it was, and
    // Height, which the file does not give, is unchanged.
    EXPECT_EQ(after.Left, 0);
    EXPECT_EQ(after.Top, before.Top);
    EXPECT_EQ(after.Width, 900);
    EXPECT_EQ(after.Height, before.Height);
    Close();
    EXPECT_EQ(Stored("Window", "PosX"), 0);
    EXPECT_EQ(Stored("Window", "Width"), 900);
    // The stored level of 15 comes back as 9 when the settings are written at close.
    EXPECT_EQ(Stored("Record", "GifRecCompLev"), 9);
}

// Stored bounds at the ends of the integer range.
struct BoundsCase {
    const char* name;
    const char* window;  // the [Window] keys
};
void PrintTo(const BoundsCase& c, std::ostream* os) { *os << c.name; }

class ExtremeBounds : public SettingsTest, public testing::WithParamInterface<BoundsCase> {};

// Values at the ends of the 32-bit range are brought within the bounds the window allows. Writing
// that result and loading it again must give back exactly the same file.
TEST_P(ExtremeBounds, ComeIntoTheWindowsRangeAndStaySo) {
    form->show();
    WriteFile("QVSettings.ini", std::string("[Window]\r\n") + GetParam().window);
    Loaded();
    Close();
    const std::string once = ReadFile("QVSettings.ini");
    for (const char* key : {"PosX", "PosY", "Width", "Height"}) {
        const int v = Stored("Window", key);
        // The bound's range, and a frame's worth on top for the outer sizes.
        EXPECT_LE(std::abs(v), shell::kMaxWindowBound + 100) << key << "=" << v;
    }
    EXPECT_GE(Stored("Window", "Width"), 1);
    EXPECT_GE(Stored("Window", "Height"), 1);
    // What was written puts the window back where it was.
    form->show();
    Loaded();
    Close();
    // A second load, close and write leaves the file byte for byte as the first round wrote it.
    EXPECT_EQ(ReadFile("QVSettings.ini"), once);
}

INSTANTIATE_TEST_SUITE_P(
    Window, ExtremeBounds,
    testing::Values(BoundsCase{"NegativeSizes", "Width=-2147483648\r\nHeight=-2147483648\r\n"},
                    BoundsCase{"BottomEdge", "PosY=2147483647\r\nHeight=100\r\n"},
                    BoundsCase{"FarLeftAndWide", "PosX=-2147483648\r\nWidth=2147483647\r\n"},
                    BoundsCase{"AllLargest",
                               "PosX=2147483647\r\nPosY=2147483647\r\nWidth=2147483647\r\n"
                               "Height=2147483647\r\n"}),
    [](const testing::TestParamInfo<BoundsCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, QuotedValuesReadAsTheProfileFunctionsReadThem) {
    WriteFile("QVSettings.ini",
              "[SeedSettings]\r\nSeed=\"42\"\r\nUseSeed='1'\r\n[Fixes]\r\nFixHabit=\"1'\r\n");
    Loaded();
    EXPECT_EQ(CurrentSeed, 42);
    EXPECT_TRUE(form->EnableSeededRandom1->Checked());
    EXPECT_FALSE(form->FixTheHabit1->Checked());  // no matching pair: not a number
    Close();
    EXPECT_EQ(Stored("SeedSettings", "Seed"), 42);
    // The seed is written back as a bare number, without the quotes it was read with.
    EXPECT_NE(ReadFile("QVSettings.ini").find("\r\nSeed=42\r\n"), std::string::npos);
}

TEST_F(SettingsTest, ASecondLoadedPutsBackTheStoredValues) {
    // FixedRatio=0 is stored off, so the second Loaded leaves the item as the click set it. The
    // seed, though, goes back to 77.
    WriteFile("QVSettings.ini", "[SeedSettings]\r\nSeed=77\r\n[Window]\r\nFixedRatio=0\r\n");
    Loaded();
    form->MaintainRatio1->Click();
    CurrentSeed = 1;
    Loaded();
    EXPECT_TRUE(form->MaintainRatio1->Checked());
    EXPECT_EQ(CurrentSeed, 77);
}

TEST_F(SettingsTest, JunkAndDuplicatesReadAsDefaultsOrFirstValuesAndJunkIsKept) {
    // The second section differs from the first only in case. The first FixHabit=1 is the value
    // that applies, and a value of abc reads as the default, unchecked.
    std::string junk = "[Fixes]\r\nFixHabit=1\r\n[fixes]\r\nFixHabit=0\r\nFixExplosive=abc\r\n";
    // The length argument keeps the leading NUL, which a plain C string would end at; the line is
    // 12 bytes.
    const std::string garbage("\0\x01\xff\xfe garbage", 12);
    junk += garbage;
    junk += "\r\n[SeedSettings]\r\nSeed=31\r\n";
    WriteFile("QVSettings.ini", junk);
    Loaded();
    EXPECT_TRUE(form->FixTheHabit1->Checked());
    EXPECT_FALSE(form->FixExplosiveDiharrea1->Checked());
    EXPECT_EQ(CurrentSeed, 31);
    Close();
    const std::string text = ReadFile("QVSettings.ini");
    // The line the host does not understand is the user's: it stays as it was.
    EXPECT_NE(text.find(garbage + "\r\n"), std::string::npos);
    EXPECT_EQ(Stored("Fixes", "FixHabit"), 1);
    EXPECT_EQ(Stored("SeedSettings", "Seed"), 31);
}

// A file read only in part is not written back at close: what lay past the cap would be lost.
TEST_F(SettingsTest, AHugeFileDoesNotStopTheProgramAndIsKept) {
    std::string huge = "[SeedSettings]\r\nSeed=8\r\n";
    // Three megabytes (3,145,728 bytes) of filler follow the seed line, so the seed is still read
    // from the start of the file.
    huge += std::string(3 * 1024 * 1024, 'x');
    WriteFile("QVSettings.ini", huge);
    Loaded();
    EXPECT_EQ(CurrentSeed, 8);
    form->show();
    Close();
    // The window still closes; the error box explains why the file was not written.
    EXPECT_FALSE(form->isVisible());
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes[0].caption.toStdString(), "Error");
    EXPECT_NE(driver.boxes[0].text.toStdString().find("read only in part"), std::string::npos)
        << driver.boxes[0].text.toStdString();
    EXPECT_TRUE(ReadFile("QVSettings.ini") == huge) << "the file changed";
}

TEST_F(SettingsTest, OtherSectionsAndLinesAreKeptOnWrite) {
    // There is no Loaded here, so FixHabit's item stays unchecked and close writes 0 over the
    // stored 1.
    WriteFile("QVSettings.ini", "; my notes\r\n[Mine]\r\nColour=blue\r\n[Fixes]\r\nFixHabit=1\r\n");
    Close();
    const std::string text = ReadFile("QVSettings.ini");
    EXPECT_NE(text.find("; my notes"), std::string::npos);
    EXPECT_NE(text.find("[Mine]\r\nColour=blue"), std::string::npos);
    EXPECT_EQ(Stored("Fixes", "FixHabit"), 0);  // the item was not checked: close writes what is
}

TEST_F(SettingsTest, AnUnwritableFileStillClosesAndSaysSo) {
    // A directory stands where the file should be, so the write at close fails.
    std::filesystem::create_directory(PathOf("QVSettings.ini"));
    form->show();
    Close();
    EXPECT_FALSE(form->isVisible());
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes[0].caption.toStdString(), "Error");
    // A failed write leaves the directory where it was.
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("QVSettings.ini")));
}

TEST_F(RenderingModeSetting, NonZeroChecksTheItemAndSetsWindowModeWithoutItsHandler) {
    EXPECT_TRUE(form->UseWindowRenderingMode1->Checked());
    EXPECT_EQ(form->ShockwaveFlash1->WMode().toStdString(), "Window");
    EXPECT_TRUE(driver.boxes.empty());
    Close();
    // The stored 7 comes back as 1, the item's check.
    EXPECT_EQ(Stored("Window", "UseWindowRenderingMode"), 1);
}

// A row's menu holder is looked up by name when the file is applied and written, and its
// check is what is stored: each names a checkable item of the main menu.
TEST_F(SettingsTest, EveryMenuHolderNamesACheckableItemOfTheMainMenu) {
    // Counted so that a table with no menu rows cannot pass the loop without checking anything.
    int holders = 0;
    for (const shell::SettingKey& s : shell::kSettings) {
        // Rows held by something other than a menu check are skipped.
        const auto* check = std::get_if<shell::MenuCheck>(&s.holder);
        if (!check) continue;
        ++holders;
        const vcl::TMenuItem* item = form->FindItem(
            QString::fromUtf8(check->item.data(), static_cast<qsizetype>(check->item.size())));
        ASSERT_NE(item, nullptr) << s.key << ": no item " << check->item;
        EXPECT_TRUE(item->Action()->isCheckable()) << s.key << ": " << check->item;
    }
    EXPECT_GT(holders, 0);
}
