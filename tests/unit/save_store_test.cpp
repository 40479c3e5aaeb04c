// The store of shared objects in a temporary application-data folder: finding a save, backup
// names, copies that rename the object, and copies that fail without touching the target.

#include "saves/core/save_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "tests/support/builders.h"

namespace fs = std::filesystem;

namespace {

// A shared object named "so": 16-byte header, name length 2, the name, then a body.
std::string SoBytes(const std::string& body = "\x00\x04TCSO-body") {
    // The header is built with an explicit length of 16 so its embedded zero bytes are kept; a
    // plain C-string constructor would stop at the first zero.
    std::string b = std::string("\x00\xBF\x00\x00\x00\x30TCSO\x00\x04\x00\x00\x00\x00", 16);
    // Two length bytes follow the 16-byte header, so the name "so" sits at offsets 18 and 19,
    // where the copy and rename tests look for it.
    b += std::string("\x00\x02", 2) + "so" + body;
    return b;
}

using test_support::ReadWholeFile;
// Missing parent folders are created first, so tests can write straight into a save folder that
// does not exist yet; binary mode keeps the bytes unchanged.
void Write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Each test gets its own application-data folder under the temporary directory and points APPDATA
// at it, so the store functions resolve their paths inside it.
class SaveStore : public ::testing::Test {
  protected:
    void SetUp() override {
        // A parameterised test's name holds a slash before its case label; replacing it keeps the
        // folder name a single path component.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '_';
        // The process id plus the test name make the folder unique, and removing it first clears
        // anything an earlier run left behind.
        root =
            fs::temp_directory_path() / ("save_store_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(root);
        fs::create_directories(root);
        // The previous APPDATA is kept so TearDown can restore it, or unset it if there was none.
        const char* old = std::getenv("APPDATA");
        if (old) oldAppData = old;
        ::setenv("APPDATA", root.c_str(), 1);
        // The expected store path under APPDATA; saveFolder is one entry of the store with
        // localhost inside it.
        store = root / "Macromedia" / "Flash Player" / "#SharedObjects";
        saveFolder = store / "ABCD1234" / "localhost";
    }
    void TearDown() override {
        // The environment is restored before the folder is removed, so later tests in the process
        // see the original APPDATA.
        if (oldAppData)
            ::setenv("APPDATA", oldAppData->c_str(), 1);
        else
            ::unsetenv("APPDATA");
        fs::remove_all(root);
    }
    fs::path root, store, saveFolder;
    std::optional<std::string> oldAppData;
};

TEST_F(SaveStore, StoreFolderIsUnderTheApplicationDataFolder) {
    EXPECT_EQ(saves::StoreFolder(), store.string());
}

// Nothing has been created under root, so even the store folder itself is missing.
TEST_F(SaveStore, MissingStoreFindsNothing) {
    EXPECT_FALSE(saves::FindSave(saves::StoreFolder(), saves::kSaveFile));
}

// An existing but empty store has no entry to take, so SaveFolder yields nothing either.
TEST_F(SaveStore, EmptyStoreFindsNothing) {
    fs::create_directories(store);
    EXPECT_FALSE(saves::SaveFolder(saves::StoreFolder()));
    EXPECT_FALSE(saves::FindSave(saves::StoreFolder(), saves::kSaveFile));
}

// With only qv.sol present, kSaveFile finds nothing while kSecondSaveFile finds that file in the
// same folder.
TEST_F(SaveStore, SaveFolderWithoutTheFileFindsNothing) {
    Write(saveFolder / "qv.sol", SoBytes());
    EXPECT_FALSE(saves::FindSave(saves::StoreFolder(), saves::kSaveFile));
    EXPECT_EQ(saves::FindSave(saves::StoreFolder(), saves::kSecondSaveFile),
              (saveFolder / "qv.sol").string());
}

// SaveFolder takes the store's first entry and appends localhost without checking that the entry
// is a folder, so a plain file still yields a path; FindSave then finds no save under it.
TEST_F(SaveStore, PlainFileAsFirstEntryIsTakenAndFindsNothing) {
    Write(store / "not-a-folder", "x");
    EXPECT_EQ(saves::SaveFolder(saves::StoreFolder()), (store / "not-a-folder/localhost").string());
    EXPECT_FALSE(saves::FindSave(saves::StoreFolder(), saves::kSaveFile));
}

TEST_F(SaveStore, FindsTheGameSave) {
    Write(saveFolder / "so.sol", SoBytes());
    EXPECT_EQ(saves::FindSave(saves::StoreFolder(), saves::kSaveFile),
              (saveFolder / "so.sol").string());
}

// One backup-name case: the gtest label, the path the user picked, and the path BackupTarget
// should return.
struct BackupCase {
    const char* label;
    const char* chosen;
    const char* target;
};
class BackupTarget : public ::testing::TestWithParam<BackupCase> {};
// Only a trailing .sol counts, in any letter case; any other ending, .sol inside the name, or a
// path shorter than the extension gets .sol appended.
TEST_P(BackupTarget, AddsTheExtensionOnlyWhenMissing) {
    EXPECT_EQ(saves::BackupTarget(GetParam().chosen), GetParam().target);
}
INSTANTIATE_TEST_SUITE_P(
    Names, BackupTarget,
    ::testing::Values(BackupCase{"Plain", "/d/mysave", "/d/mysave.sol"},
                      BackupCase{"UpperCase", "/d/mysave.SOL", "/d/mysave.SOL"},
                      BackupCase{"MixedCase", "/d/mysave.SoL", "/d/mysave.SoL"},
                      BackupCase{"Lower", "/d/mysave.sol", "/d/mysave.sol"},
                      BackupCase{"OtherExtension", "/d/mysave.txt", "/d/mysave.txt.sol"},
                      BackupCase{"SolInside", "/d/a.sol.bak", "/d/a.sol.bak.sol"},
                      BackupCase{"Short", "ol", "ol.sol"}),
    [](const auto& info) { return std::string(info.param.label); });

// With the rename flag set, the copy keeps the source's length and every byte except offsets 18
// and 19, which now read qv.
TEST_F(SaveStore, CopyAsSecondSaveChangesOnlyTheName) {
    const std::string so = SoBytes();
    Write(saveFolder / "so.sol", so);
    std::string error;
    ASSERT_TRUE(saves::CopySave((saveFolder / "so.sol").string(), (saveFolder / "qv.sol").string(),
                                true, &error))
        << error;
    const std::string qv = ReadWholeFile(saveFolder / "qv.sol");
    ASSERT_EQ(qv.size(), so.size());
    EXPECT_EQ(qv.substr(18, 2), "qv");
    EXPECT_EQ(qv.substr(0, 18), so.substr(0, 18));
    EXPECT_EQ(qv.substr(20), so.substr(20));
    EXPECT_EQ(ReadWholeFile(saveFolder / "so.sol"), so);  // the source is left alone
}

// The old backup is longer than the new save, so equality afterwards shows the target is replaced
// whole, not overwritten from the front; BakName turns so.sol into the so.sol.bak read below.
TEST_F(SaveStore, PlainCopyOverwritesAndKeepsTheName) {
    Write(saveFolder / "so.sol", SoBytes("new"));
    Write(saveFolder / "so.sol.bak", SoBytes("older and longer"));
    std::string error;
    ASSERT_TRUE(saves::CopySave((saveFolder / "so.sol").string(),
                                saves::BakName((saveFolder / "so.sol").string()), false, &error))
        << error;
    EXPECT_EQ(ReadWholeFile(saveFolder / "so.sol.bak"), SoBytes("new"));
}

// The path form rewrites the file itself; the expected bytes are the original with only the two
// name bytes changed to qv.
TEST_F(SaveStore, SetSharedObjectNameInPlace) {
    Write(saveFolder / "qv.sol", SoBytes());
    std::string error;
    ASSERT_TRUE(saves::SetSharedObjectName((saveFolder / "qv.sol").string(), &error)) << error;
    std::string expected = SoBytes();
    expected[18] = 'q';
    expected[19] = 'v';
    EXPECT_EQ(ReadWholeFile(saveFolder / "qv.sol"), expected);
}

// Every failing copy reports why and leaves the target as it was.
struct FailCase {
    const char* label;
    // Extra setup run in the save folder after so.sol is written, such as a folder or a short
    // file.
    void (*arrange)(const fs::path& folder);
    const char* from;  // relative to the save folder
    const char* to;
    // Passed to CopySave as its rename flag.
    bool secondSave;
};
class FailingCopy : public SaveStore, public ::testing::WithParamInterface<FailCase> {
  protected:
    // A snapshot of the save folder's entries; comparing it before and after the copy shows any
    // temporary or partial file a failed copy left behind.
    std::set<std::string> Entries() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(saveFolder)) names.insert(e.path().string());
        return names;
    }
};
TEST_P(FailingCopy, LeavesTheOldSaveIntact) {
    Write(saveFolder / "so.sol", SoBytes("keep me"));
    GetParam().arrange(saveFolder);
    const fs::path to = saveFolder / GetParam().to;
    const bool existed = fs::exists(to);
    // A target that is a folder cannot be read, so its content is only compared when it was a
    // regular file.
    const std::string before = existed && fs::is_regular_file(to) ? ReadWholeFile(to) : "";
    const auto entriesBefore = Entries();
    std::string error;
    EXPECT_FALSE(saves::CopySave((saveFolder / GetParam().from).string(), to.string(),
                                 GetParam().secondSave, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(fs::exists(to), existed);
    if (existed && fs::is_regular_file(to)) {
        EXPECT_EQ(ReadWholeFile(to), before);
    }
    // In most cases the target is so.sol itself, so this also checks that the target's bytes
    // survived.
    EXPECT_EQ(ReadWholeFile(saveFolder / "so.sol"), SoBytes("keep me"));
    // No half-written file is left beside the target.
    EXPECT_EQ(Entries(), entriesBefore);
}
// SourceTooShortToRename uses 19 bytes, one short of the 20 needed to hold a name at offsets 18
// and 19; MissingTargetFolder aims into a subfolder that does not exist.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailingCopy,
    ::testing::Values(
        FailCase{"MissingSource", [](const fs::path&) {}, "gone.sol", "so.sol", false},
        FailCase{"SourceIsAFolder",
                 [](const fs::path& f) { fs::create_directories(f / "dir.sol"); }, "dir.sol",
                 "so.sol", false},
        FailCase{"SourceTooShortToRename",
                 [](const fs::path& f) { Write(f / "short.sol", std::string(19, 'x')); },
                 "short.sol", "so.sol", true},
        FailCase{"MissingTargetFolder", [](const fs::path&) {}, "so.sol", "nowhere/so.sol", false},
        FailCase{"TargetIsAFolder",
                 [](const fs::path& f) { fs::create_directories(f / "dir.sol"); }, "so.sol",
                 "dir.sol", false}),
    [](const auto& info) { return std::string(info.param.label); });

// The in-memory form needs at least 20 bytes: 19 are refused and left untouched, while 20 get qv
// written into their last two bytes.
TEST(SharedObjectName, ShortBytesAreLeftAlone) {
    std::string bytes(19, 'x');
    EXPECT_FALSE(saves::SetSharedObjectName(bytes));
    EXPECT_EQ(bytes, std::string(19, 'x'));
    std::string exact(20, 'x');
    EXPECT_TRUE(saves::SetSharedObjectName(exact));
    EXPECT_EQ(exact, std::string(18, 'x') + "qv");
}

}  // namespace
