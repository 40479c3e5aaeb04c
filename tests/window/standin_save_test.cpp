// The stand-in movie's own save in the shared-object store, in a temporary application-data
// folder: where it lands, what it holds, the second save, and files it cannot read.

#include "standin/standin_save.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QPaintEngine>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/xml_reader.h"
#include "saves/core/save_store.h"
#include "shell/main_window.h"
#include "standin/standin_movie.h"
#include "support/recording_driver.h"
#include "support/standin_movie_file.h"
#include "tests/support/builders.h"

namespace {

namespace fs = std::filesystem;

// Start passes this path to Load; the tests never create a file at it.
constexpr const char* kMovie = "/opt/game/Data/TovikLoader.tvk";

using test_support::ReadWholeFile;

// Creates the parent folders first, so a save can be planted deep in the store before the movie
// starts; binary mode keeps a shared object's zero bytes as they are, and an existing file is
// overwritten.
void Put(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Every file under a folder, for "nothing was written".
std::vector<std::string> FilesUnder(const fs::path& root) {
    // Uses the error_code form, so a root that was never created, as when nothing at all was
    // saved, yields an empty list instead of throwing; only regular files count, so empty folders
    // and a folder named like a save are not listed.
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file()) out.push_back(it->path().string());
    return out;
}

// A shared object made by hand, byte by byte, as the player writes one.
std::string Be32(std::size_t v) {
    // Most significant byte first, low 32 bits only: 34 gives 00 00 00 22.
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}
// Layout by offset: 0-1 the two marker bytes, 2-5 the big-endian length of everything after them,
// 6-9 "TCSO", 10-15 six fixed bytes, 16-17 the name's length (high byte zero, so names up to 255),
// 18 the name, then four zero bytes and the properties. For "so" the properties start at 24;
// Sol("so", "") has an 18-byte body, so its length field reads 00 00 00 12.
std::string Sol(const std::string& name, const std::string& properties) {
    std::string body = std::string("TCSO\x00\x04\x00\x00\x00\x00", 10) + '\0' +
                       static_cast<char>(name.size()) + name + std::string(4, '\0') + properties;
    return std::string("\x00\xBF", 2) + Be32(body.size()) + body;
}
// A two-byte length with a zero high byte, then the key: "runs" gives 00 04 followed by the four
// letters.
std::string Key(const std::string& key) { return std::string(1, '\0') + char(key.size()) + key; }
// 7, 4 and 5 as big-endian doubles.
const std::string kSeven("\x00\x40\x1C\x00\x00\x00\x00\x00\x00", 9);
const std::string kFour("\x00\x40\x10\x00\x00\x00\x00\x00\x00", 9);
const std::string kFive("\x00\x40\x14\x00\x00\x00\x00\x00\x00", 9);

// Records the texts a picture draws.
class TextEngine : public QPaintEngine {
  public:
    // Claiming every feature lets QPainter pass text to drawTextItem instead of emulating it
    // through other calls.
    TextEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawLines(const QLineF*, int) override {}
    // Texts pile up in drawing order, each followed by a space; the tests only search them with
    // find, so a phrase is found when it is drawn as one item.
    void drawTextItem(const QPointF&, const QTextItem& item) override {
        texts += item.text().toStdString() + " ";
    }
    Type type() const override { return QPaintEngine::User; }
    std::string texts;
};

// A device of 800 by 600 that draws nothing, the same size as the rectangle Picture paints into;
// every text goes to its own TextEngine.
class TextDevice : public QPaintDevice {
  public:
    // The engine is mutable because paintEngine is const yet must hand out a writable engine.
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable TextEngine engine;

  protected:
    // The millimetre sizes equal the pixel sizes, and every metric not listed, such as the
    // resolution, is 96.
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth:
            case PdmWidthMM:
                return 800;
            case PdmHeight:
            case PdmHeightMM:
                return 600;
            case PdmDepth:
                return 32;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(devicePixelRatioFScale());
            default:
                return 96;
        }
    }
};

// Answers only the movie's GetSaveName request, with saveName as it stands; the default reply
// names the save "so", which gives so.sol.
class FakeHost : public flash::PlayerHost {
  public:
    void MovieRequest(const std::string& request) override {
        std::string name;
        try {
            // A request that does not parse, or has no name attribute, leaves name empty and so
            // gets no answer.
            name = quorvane::XmlDocument::Parse(request).Root().Attribute("name").value_or("");
        } catch (const quorvane::XmlError&) {
        }
        // With saveName empty the movie gets no return value at all, the NoAnswer case below.
        if (name == "GetSaveName" && saveName) player->SetReturnValue(*saveName);
    }
    void MovieFSCommand(const std::string&, const std::string&) override {}
    void MovieRepaint() override {}

    // Set by the fixture before Attach, so every reply has a player to go to.
    flash::MoviePlayer* player = nullptr;
    std::optional<std::string> saveName = "<string>so</string>";
};

// Ten rounds of queued events let the work that Load and Key post run; it waits for no condition.
void Drain() {
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}

// Points the application-data folder at a temporary one for the life of the test.
class TempAppData {
  public:
    // Keeps the old APPDATA for the destructor; the appdata folder itself is not created here, so
    // a test can check that the movie makes the whole store path.
    TempAppData() {
        if (const char* old = std::getenv("APPDATA")) old_ = old;
        path = fs::path(dir_.path().toStdString()) / "appdata";
        ::setenv("APPDATA", path.c_str(), 1);
        store = path / "Macromedia/Flash Player/#SharedObjects";
    }
    // Restores APPDATA, or removes it when it was unset, so later tests see the environment they
    // started with.
    ~TempAppData() {
        if (old_)
            ::setenv("APPDATA", old_->c_str(), 1);
        else
            ::unsetenv("APPDATA");
    }
    // Removes the whole temporary folder, appdata included, when the object is destroyed.
    QTemporaryDir dir_;
    fs::path path, store;

  private:
    std::optional<std::string> old_;
};

// Members are built in declaration order, so APPDATA already points at the temporary folder when
// the movie is created, and destroyed in reverse, so the movie goes before the host it holds a
// pointer to.
class StandInSaveTest : public ::testing::Test {
  protected:
    StandInSaveTest() : movie(standin::CreateStandInMovie()) {
        host.player = movie.get();
        // Comes after player is set, so the host can answer from the first request on.
        movie->Attach(&host);
    }
    // Called a second time in a test to act as the host reloading the movie.
    void Start() {
        movie->Load(kMovie, true);
        Drain();
    }
    void NewRun() {
        // Pressing R starts a new run, which the save counts as a run.
        movie->Key(true, 'R');
        Drain();
    }
    std::string Picture() {
        TextDevice device;
        {
            // The painter is scoped so it ends before the recorded texts are read.
            QPainter p(&device);
            movie->Paint(p, QRect(0, 0, 800, 600));
        }
        return device.engine.texts;
    }
    // The save as the host's commands find it.
    std::optional<std::string> Found(std::string_view file) const {
        // Looks in the store folder the host's own commands use, so a save found here is one those
        // commands would act on.
        return saves::FindSave(saves::StoreFolder(), file);
    }
    std::optional<double> RunsIn(const fs::path& p) const {
        // Empty when ReadSharedObject gives nothing; otherwise whatever Number returns for runs.
        const auto object = standin::ReadSharedObject(ReadWholeFile(p), nullptr);
        return object ? object->Number("runs") : std::nullopt;
    }

    TempAppData appData;
    FakeHost host;
    std::unique_ptr<flash::MoviePlayer> movie;
};

TEST_F(StandInSaveTest, AFreshStoreGetsASaveWhereTheHostsFinderLooks) {
    // The store does not exist yet, so the movie must make the whole folder chain itself.
    ASSERT_FALSE(fs::exists(appData.store));
    Start();
    const auto found = Found(saves::kSaveFile);
    ASSERT_TRUE(found) << "the host's commands must find the stand-in's save";
    const std::string bytes = ReadWholeFile(*found);
    // The header the host's renaming relies on: the name's length at 16-17, the name at 18.
    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\x00\xBF", 2));
    // The length field counts every byte after the first six: this 40-byte file must read 00 00 00
    // 22.
    EXPECT_EQ(bytes.substr(2, 4), Be32(bytes.size() - 6));
    EXPECT_EQ(bytes.substr(6, 4), "TCSO");
    EXPECT_EQ(bytes.substr(16, 4), std::string("\x00\x02so", 4));
    // Compared byte for byte, so nothing else may be written into the file.
    EXPECT_EQ(bytes, Sol("so", Key("runs") + std::string("\x00\x3F\xF0\0\0\0\0\0\0", 9) + '\0'))
        << "one property: runs = 1";
    EXPECT_FALSE(Found(saves::kSecondSaveFile));

    const std::string picture = Picture();
    EXPECT_NE(picture.find("Save: "), std::string::npos) << picture;
    EXPECT_NE(picture.find("so.sol"), std::string::npos) << picture;
    EXPECT_NE(picture.find("New save; runs now 1"), std::string::npos) << picture;
}

TEST_F(StandInSaveTest, UsesTheFolderTheStoreAlreadyHas) {
    // Two levels of folders are already there; the save must go into them, and the count of one
    // file shows no second save was made.
    fs::create_directories(appData.store / "XY12/localhost");
    Start();
    EXPECT_EQ(Found(saves::kSaveFile), (appData.store / "XY12/localhost/so.sol").string());
    EXPECT_EQ(FilesUnder(appData.path).size(), 1u);
}

TEST_F(StandInSaveTest, ReadsItBackAfterAReloadAndCountsEveryRun) {
    Start();
    // Trace: the first load writes 1; the reload reads 1 and writes 2; the new run writes 3, while
    // the picture's read value stays 1, the count the last load read.
    const fs::path so = *Found(saves::kSaveFile);
    EXPECT_EQ(RunsIn(so), 1.0);
    Start();  // the host reloads the movie
    EXPECT_EQ(RunsIn(so), 2.0);
    EXPECT_NE(Picture().find("Read: runs 1; runs now 2"), std::string::npos) << Picture();
    NewRun();
    EXPECT_EQ(RunsIn(so), 3.0);
    EXPECT_NE(Picture().find("Read: runs 1; runs now 3"), std::string::npos) << Picture();
}

TEST_F(StandInSaveTest, KeepsThePropertiesItDoesNotOwn) {
    const fs::path so = appData.store / "XY12/localhost/so.sol";
    // Three properties the movie does not know: best a double 7, who a string of kind 2 with a
    // two-byte length 3, done a boolean of kind 1, each followed by a zero byte.
    const std::string others = Key("best") + kSeven + '\0' + Key("who") +
                               std::string(
                                   "\x02\x00\x03"
                                   "abc",
                                   6) +
                               '\0' + Key("done") + std::string("\x01\x01", 2) + '\0';
    Put(so, Sol("so", others + Key("runs") + kFour + '\0'));
    Start();
    // The others keep their order and bytes; only runs changes, from 4 to 5, and stays last.
    EXPECT_EQ(ReadWholeFile(so), Sol("so", others + Key("runs") + kFive + '\0'));
}

TEST_F(StandInSaveTest, TheSecondSaveNameGivesQvSol) {
    // The reply names the second save, so this run writes qv.sol and leaves so.sol uncreated.
    host.saveName = "<string>qv</string>";
    Start();
    EXPECT_FALSE(Found(saves::kSaveFile)) << "the game's save is left alone";
    const auto qv = Found(saves::kSecondSaveFile);
    ASSERT_TRUE(qv);
    EXPECT_EQ(ReadWholeFile(*qv).substr(16, 4), std::string("\x00\x02qv", 4));
    EXPECT_NE(Picture().find("qv.sol"), std::string::npos);
}

// The host duplicates so.sol as qv.sol and renames the copy's object; the movie then reads
// the copy under the second name. A copy that kept the name "so" is not the movie's.
TEST_F(StandInSaveTest, ADuplicateIsReadOnlyOnceItIsRenamed) {
    // Two loads leave runs at 2 in so.sol before the copy is made.
    Start();
    Start();
    const std::string so = *Found(saves::kSaveFile);
    const std::string qv = *saves::SavePath(saves::StoreFolder(), saves::kSecondSaveFile);
    ASSERT_EQ(RunsIn(so), 2.0);

    ASSERT_TRUE(saves::CopySave(so, qv, false, nullptr));
    // The copy still holds the object name so.
    const std::string unnamed = ReadWholeFile(qv);
    host.saveName = "<string>qv</string>";
    Start();
    NewRun();
    EXPECT_EQ(ReadWholeFile(qv), unnamed) << "a save the movie could not read is kept as it was";
    EXPECT_NE(Picture().find("it holds the object \"so\", not \"qv\""), std::string::npos)
        << Picture();

    // With the object renamed to qv, the next load reads runs 2 from the copy and writes 3 to it,
    // while so.sol stays at 2.
    ASSERT_TRUE(saves::SetSharedObjectName(qv, nullptr));
    Start();
    EXPECT_EQ(RunsIn(qv), 3.0);
    EXPECT_EQ(RunsIn(so), 2.0);
    EXPECT_NE(Picture().find("Read: runs 2; runs now 3"), std::string::npos) << Picture();
}

// A save name from the host is never a way out of the save folder; without one nothing is saved.
struct NameCase {
    const char* label;
    // What FakeHost sends back; an empty one means no return value at all.
    std::optional<std::string> reply;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }
class SaveNames : public StandInSaveTest, public ::testing::WithParamInterface<NameCase> {};
// None of these replies may lead to a file: Parent points above the store, Slash and Backslash
// hold separators, TooLong has 65 letters, NotAString is a number.
TEST_P(SaveNames, WriteNothing) {
    host.saveName = GetParam().reply;
    Start();
    EXPECT_EQ(movie->FrameNum(), 1) << "the run starts all the same";
    NewRun();
    EXPECT_TRUE(FilesUnder(appData.path).empty());
    // The whole temporary folder is checked, not just appdata, so a name that climbed out of the
    // store would still be seen.
    EXPECT_TRUE(FilesUnder(fs::path(appData.dir_.path().toStdString())).empty());
    EXPECT_NE(Picture().find("Not saving"), std::string::npos) << Picture();
}
INSTANTIATE_TEST_SUITE_P(
    Replies, SaveNames,
    ::testing::Values(NameCase{"NoAnswer", std::nullopt}, NameCase{"Empty", "<string></string>"},
                      NameCase{"Parent", "<string>../../escaped</string>"},
                      NameCase{"Slash", "<string>a/b</string>"},
                      NameCase{"Backslash", "<string>a\\b</string>"},
                      NameCase{"TooLong", "<string>" + std::string(65, 'a') + "</string>"},
                      NameCase{"NotAString", "<number>5</number>"}),
    [](const auto& info) { return std::string(info.param.label); });

// Saves the movie cannot read: it starts afresh, shows why, and keeps the file as it is.
struct BadCase {
    const char* label;
    std::string bytes;
    // A phrase the picture must show for that file.
    const char* reason;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.label; }
class BadSaves : public StandInSaveTest, public ::testing::WithParamInterface<BadCase> {};
// The movie still reaches frame 1, and after a new run the file has its old bytes and is the only
// file there.
TEST_P(BadSaves, AreKeptAndNotOverwritten) {
    const fs::path so = appData.store / "XY12/localhost/so.sol";
    Put(so, GetParam().bytes);
    Start();
    EXPECT_EQ(movie->FrameNum(), 1);
    NewRun();
    EXPECT_EQ(ReadWholeFile(so), GetParam().bytes);
    EXPECT_EQ(FilesUnder(appData.path), std::vector<std::string>{so.string()});
    const std::string picture = Picture();
    EXPECT_NE(picture.find("Could not read it"), std::string::npos) << picture;
    EXPECT_NE(picture.find(GetParam().reason), std::string::npos) << picture;
}
// A valid 40-byte save holding runs 4; most bad cases are cut from it.
const std::string kGood = Sol("so", Key("runs") + kFour + '\0');
// Worked sizes: Truncated keeps 12 of kGood's 40 bytes; CutInAValue keeps 36 while its length
// field still says 34; WrongLength claims 256; Amf3 puts 3 in the last of the four bytes after the
// name; ValueCutShort keeps 5 of the value's 9 bytes; TooLarge carries 1 MiB plus one byte of
// properties.
INSTANTIATE_TEST_SUITE_P(
    Files, BadSaves,
    ::testing::Values(
        BadCase{"Empty", "", "too short"}, BadCase{"Truncated", kGood.substr(0, 12), "too short"},
        BadCase{"CutInAValue", kGood.substr(0, kGood.size() - 4), "length"},
        BadCase{"Garbage", std::string(200, '\x5A'), "no shared-object header"},
        BadCase{"WrongLength", std::string("\x00\xBF\x00\x00\x01\x00", 6) + kGood.substr(6),
                "length"},
        BadCase{"Amf3", Sol("so", "").substr(0, 23) + '\x03', "AMF0"},
        BadCase{"ValueCutShort", Sol("so", Key("runs") + kFour.substr(0, 5)), "cut short"},
        BadCase{"NoClosingByte", Sol("so", Key("runs") + kFour + '\x07'), "closing byte"},
        BadCase{"UnknownKind", Sol("so", Key("obj") + std::string("\x03\x00\x00\x09", 4) + '\0'),
                "AMF0 kind 3"},
        BadCase{"TooLarge", Sol("so", std::string((1u << 20) + 1, '\0')), "too large"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(StandInSaveTest, AFolderInThePlaceOfTheSaveIsLeftAlone) {
    const fs::path so = appData.store / "XY12/localhost/so.sol";
    // A folder sits where so.sol would go; it stays a folder, and since FilesUnder skips folders,
    // the empty list shows no file was written anywhere.
    fs::create_directories(so);
    Start();
    NewRun();
    EXPECT_TRUE(fs::is_directory(so));
    EXPECT_TRUE(FilesUnder(appData.path).empty());
    EXPECT_NE(Picture().find("Could not read it"), std::string::npos) << Picture();
}

// The store's first entry is a plain file: the host looks beneath it, so there is no place
// for a save; the movie says so and runs on.
TEST_F(StandInSaveTest, AStoreWhoseFirstEntryIsAFileGetsNoSave) {
    // A file at the store's top level; afterwards it is still the only file.
    Put(appData.store / "aaa", "x");
    Start();
    EXPECT_EQ(movie->FrameNum(), 1);
    EXPECT_EQ(FilesUnder(appData.path), std::vector<std::string>{(appData.store / "aaa").string()});
    EXPECT_NE(Picture().find("not written"), std::string::npos) << Picture();
}

// The host unloads the movie before it replaces a save: a run start still pending then must
// not write the old count over the new file.
TEST_F(StandInSaveTest, AnUnloadedMovieWritesNothing) {
    Start();
    const fs::path so = *Found(saves::kSaveFile);
    // R queues a new run; the unload comes before Drain lets it happen, so the count written by
    // the first load stays 1.
    movie->Key(true, 'R');  // a new run, not yet started
    movie->Load(" ", false);
    Drain();
    EXPECT_EQ(RunsIn(so), 1.0);
}

// The host's own commands on the stand-in's save, through the main window.
class StandInSaveCommands : public ::testing::Test {
  protected:
    // Writes a movie file into the temporary folder, makes that folder current and waits for the
    // control to reach frame 1, so each test starts with a running movie.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        movie = (fs::path(dir.path().toStdString()) / "TovikLoader.tvk").string();
        ASSERT_TRUE(window_support::WriteStandInMovie(movie));
        oldDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        form = std::make_unique<TForm1>(nullptr, standin::CreateStandInMovie());
        form->ShockwaveFlash1->SetMovie(QString::fromStdString(movie));
        ASSERT_TRUE(Running());
    }
    // The window goes before the old current folder comes back.
    void TearDown() override {
        form.reset();
        QDir::setCurrent(oldDir);
    }
    bool Running() {
        // Waits up to ten seconds for frame 1, the sign that the movie has started.
        return QTest::qWaitFor([&] { return form->ShockwaveFlash1->FrameNum() == 1; }, 10000);
    }
    static std::optional<double> RunsIn(const std::string& p) {
        const auto object = standin::ReadSharedObject(ReadWholeFile(p), nullptr);
        return object ? object->Number("runs") : std::nullopt;
    }

    // Declared first, so the window is created after APPDATA points at the temporary folder and
    // destroyed before it is restored.
    TempAppData appData;
    QTemporaryDir dir;
    std::string movie;
    QString oldDir;
    RecordingDriver driver;
    std::unique_ptr<TForm1> form;
};

TEST_F(StandInSaveCommands, ReplaceReloadsTheMovieWithTheChosenSave) {
    const auto so = saves::FindSave(saves::StoreFolder(), saves::kSaveFile);
    ASSERT_TRUE(so);
    ASSERT_EQ(RunsIn(*so), 1.0);
    const fs::path chosen = fs::path(dir.path().toStdString()) / "other.sol";
    // The chosen file holds runs 4; its path is queued in driver.fileAnswers for the window to
    // take.
    Put(chosen, Sol("so", Key("runs") + kFour + '\0'));
    driver.fileAnswers.push_back(QString::fromStdString(chosen.string()));
    form->Replacesosol1Click(nullptr);  // and yes to the backup
    ASSERT_TRUE(Running());
    // The reloaded movie read 4 from the chosen save and wrote 5; the backup still holds the
    // earlier 1.
    EXPECT_EQ(RunsIn(*so), 5.0) << "the reloaded movie read the chosen save";
    EXPECT_EQ(RunsIn(saves::BakName(*so)), 1.0);
}

TEST_F(StandInSaveCommands, TheDuplicatedSecondSaveGoesOnFromTheGamesSave) {
    const auto so = saves::FindSave(saves::StoreFolder(), saves::kSaveFile);
    ASSERT_TRUE(so);
    form->Enable1->Click();  // answered on the movie's next start
    form->Duplicateoriginalsave1Click(nullptr);
    ASSERT_TRUE(Running());
    const auto qv = saves::FindSave(saves::StoreFolder(), saves::kSecondSaveFile);
    ASSERT_TRUE(qv);
    // The copy of so.sol, which held 1, is read under the second name and written back as 2, while
    // so.sol stays at 1.
    EXPECT_EQ(RunsIn(*qv), 2.0);
    EXPECT_EQ(RunsIn(*so), 1.0);
}

}  // namespace
