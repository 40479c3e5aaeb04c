// The Flash control stand-in over a scripted player.

#include "platform/flash/shockwave_flash.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>

#include "platform/flash/stage_layout.h"
#include "platform/vcl/application.h"
#include "support/recording_driver.h"
#include "support/scripted_player.h"

namespace {

using flash::EFlashError;
using flash::TShockwaveFlash;

// An invoke request with no arguments. Tests compare it verbatim with the text that OnFlashCall
// receives.
const std::string kRequest =
    "<invoke name=\"GetSaveName\" returntype=\"xml\"><arguments></arguments></invoke>";

// The control owns the player after the move. The raw pointer lets tests script and inspect the
// player, and it stays valid only while control lives. driver is declared first, so it is built
// before control and destroyed after it.
class ShockwaveFlashTest : public testing::Test {
  protected:
    ShockwaveFlashTest() {
        auto p = std::make_unique<ScriptedPlayer>();
        // The pointer is taken before the move, because p is empty afterwards.
        player = p.get();
        control = std::make_unique<TShockwaveFlash>(nullptr, std::move(p));
    }
    RecordingDriver driver;
    ScriptedPlayer* player = nullptr;
    std::unique_ptr<TShockwaveFlash> control;
};

// Building the control is enough for it to register itself as the player's host.
TEST_F(ShockwaveFlashTest, AttachesItselfToThePlayer) { EXPECT_NE(player->Host(), nullptr); }

TEST_F(ShockwaveFlashTest, RequestReachesOnFlashCallAndTheReplyReachesThePlayer) {
    std::vector<std::string> seen;
    const std::string request = kRequest;
    const std::string* handed = nullptr;
    // The reply is set from inside the handler, that is, while the request is still open. This is
    // how Inject comes to return it.
    control->OnFlashCall = [&](const std::string& text) {
        seen.push_back(text);
        // The parameter's address is kept so it can be compared with the address of the string
        // that was passed to Inject.
        handed = &text;
        control->SetReturnValue("<string>so</string>");
    };
    EXPECT_EQ(player->Inject(request), "<string>so</string>");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], kRequest);
    // The player's own text, not a copy: every nesting level would hold one more.
    EXPECT_EQ(handed, &request);
    ASSERT_EQ(player->requests.size(), 1u);
    // done is checked only after Inject returns, so the control must complete the request once the
    // handler has finished.
    EXPECT_TRUE(player->requests[0].done);
}

TEST_F(ShockwaveFlashTest, RequestWithoutReplyIsStillDone) {
    control->OnFlashCall = [](const std::string&) {};
    // No SetReturnValue call during the request means Inject yields no reply at all, rather than
    // an empty string.
    EXPECT_EQ(player->Inject(kRequest), std::nullopt);
    EXPECT_TRUE(player->requests.at(0).done);
    // Without a handler the request is done as well.
    control->OnFlashCall = nullptr;
    player->Inject(kRequest);
    EXPECT_TRUE(player->requests.at(1).done);
    EXPECT_EQ(player->strayDones, 0);
}

// The nesting, traced: the outer request calls OnFlashCall (depth 1). That calls CallFunction,
// which runs the player's handler. The handler injects IRnd, which calls OnFlashCall again (depth
// 2) and sets <number>4</number>. The handler wraps that in <array>, and the outer request replies
// with the result.
TEST_F(ShockwaveFlashTest, RequestArrivingDuringACallIsHandledInPlace) {
    // The movie answers a call only after asking the host something itself.
    player->handlers["externalCallBackGetPool"] = [&](const std::string&) {
        const auto inner = player->Inject("<invoke name=\"IRnd\" returntype=\"xml\"></invoke>");
        // value_or makes a missing inner reply visible in the outer result, instead of leaving it
        // empty.
        return "<array>" + inner.value_or("none") + "</array>";
    };
    int depth = 0;
    control->OnFlashCall = [&](const std::string& request) {
        ++depth;
        if (request.find("IRnd") != std::string::npos) {
            control->SetReturnValue("<number>4</number>");
        } else {
            const std::string r = control->CallFunction(
                "<invoke name=\"externalCallBackGetPool\" returntype=\"xml\"></invoke>");
            control->SetReturnValue(r);
        }
    };
    EXPECT_EQ(player->Inject(kRequest), "<array><number>4</number></array>");
    EXPECT_EQ(depth, 2);
    // Both requests are recorded in the order they started, so index 0 is the outer request and
    // index 1 the inner one.
    ASSERT_EQ(player->requests.size(), 2u);
    EXPECT_TRUE(player->requests[0].done);
    EXPECT_TRUE(player->requests[1].done);
    EXPECT_EQ(player->requests[1].reply, "<number>4</number>");
}

// One case of an exception thrown from OnFlashCall. name becomes the test-name suffix, so it must
// use only identifier characters.
struct Thrown {
    const char* name;
    std::function<void()> raise;
    QString text;  // what the exception display shows
};

class ShockwaveFlashThrowTest : public ShockwaveFlashTest,
                                public testing::WithParamInterface<Thrown> {};

TEST_P(ShockwaveFlashThrowTest, ExceptionFromOnFlashCallGoesToTheExceptionDisplay) {
    control->OnFlashCall = [&](const std::string&) {
        // The reply is set before the throw, so the request is already answered when the exception
        // leaves the handler.
        control->SetReturnValue("<true/>");
        GetParam().raise();
    };
    // The control must catch the exception itself, since nothing may reach the player's Inject.
    EXPECT_NO_THROW(player->Inject(kRequest));
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes[0].text, GetParam().text);
    // The box's caption is the application title, not a fixed word.
    EXPECT_EQ(driver.boxes[0].caption, vcl::Application().Title());
    EXPECT_TRUE(player->requests.at(0).done);
    // The next request is served as usual.
    control->OnFlashCall = [&](const std::string&) { control->SetReturnValue("<false/>"); };
    EXPECT_EQ(player->Inject(kRequest), "<false/>");
    // The count stays at one, so the failure of the first request left no state that would show a
    // second box.
    EXPECT_EQ(driver.boxes.size(), 1u);
}

// In each case the displayed text is the exception message with a full stop added, for example
// "Stream read error" becomes "Stream read error.". A thrown int carries no message, so the box
// text is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShockwaveFlashThrowTest,
    testing::Values(
        Thrown{"PlatformException", [] { throw vcl::Exception("Stream read error"); },
               "Stream read error."},
        Thrown{"FlashError", [] { throw EFlashError("Unspecified error"); }, "Unspecified error."},
        Thrown{"ConversionError",
               [] { throw std::invalid_argument("'x' is not a valid floating point value"); },
               "'x' is not a valid floating point value."},
        Thrown{"NotAStdException", [] { throw 42; }, ""}),
    [](const testing::TestParamInfo<Thrown>& info) { return info.param.name; });

// FSCommand arrives with its command and argument as QString. An exception from its handler ends
// in one box, just as for OnFlashCall.
TEST_F(ShockwaveFlashTest, FSCommandReachesItsEventAndItsExceptionsAreShown) {
    std::vector<std::pair<QString, QString>> seen;
    control->OnFSCommand = [&](const QString& c, const QString& a) {
        seen.emplace_back(c, a);
        throw vcl::Exception("bad");
    };
    player->InjectFSCommand("quit", "now");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, "quit");
    EXPECT_EQ(seen[0].second, "now");
    EXPECT_EQ(driver.boxes.size(), 1u);
}

// Calls are served from results and reads from variables. Names listed as failing throw
// EFlashError, and so does a variable the player does not know. calls records both CallFunction
// attempts, the failing one included.
TEST_F(ShockwaveFlashTest, CallsAndReadsPassResultsAndFailuresThrough) {
    player->results["externalCallBackGetDmgDo"] = "<number>3.5</number>";
    player->variables["_root.chaps"] = "4";
    player->failingCalls.insert("displayTextInfo");
    player->failingVariables.insert("_root.levz");
    const std::string call =
        "<invoke name=\"externalCallBackGetDmgDo\" returntype=\"xml\"></invoke>";
    EXPECT_EQ(control->CallFunction(call), "<number>3.5</number>");
    EXPECT_EQ(control->GetVariable("_root.chaps"), "4");
    EXPECT_THROW(
        control->CallFunction("<invoke name=\"displayTextInfo\" returntype=\"xml\"></invoke>"),
        EFlashError);
    EXPECT_THROW(control->GetVariable("_root.levz"), EFlashError);
    EXPECT_THROW(control->GetVariable("_root.unknown"), EFlashError);
    EXPECT_EQ(player->calls.size(), 2u);
    EXPECT_EQ(player->calls[0], call);
}

// The control asks the player on each call rather than caching, so a changed frame shows up at
// once.
TEST_F(ShockwaveFlashTest, FrameNumAndPaintingAskThePlayer) {
    player->frame = 3;
    EXPECT_EQ(control->FrameNum(), 3);
    player->frame = 1;
    EXPECT_EQ(control->FrameNum(), 1);
    control->resize(80, 60);
    // grab renders the widget off screen, which sends a paint through to the player.
    control->grab();
    EXPECT_GE(player->paints, 1);
}

// A player whose writes fail: the control must not pass that on.
class FailingWritesPlayer : public ScriptedPlayer {
  public:
    // Each write the control passes on throws, so any leak of that failure would fail the NO_THROW
    // checks below.
    void SetVariable(const std::string&, const std::string&) override { throw EFlashError("no"); }
    void SetReturnValue(const std::string&) override { throw EFlashError("no"); }
    void Load(const std::string&, bool) override { throw EFlashError("no"); }
};

TEST(ShockwaveFlashWritesTest, SetVariableSetReturnValueAndLoadNeverReportFailure) {
    TShockwaveFlash control(nullptr, std::make_unique<FailingWritesPlayer>());
    EXPECT_NO_THROW(control.SetVariable("_root.heaven", "1"));
    EXPECT_NO_THROW(control.SetReturnValue("<true/>"));
    // The path does not exist, so this also covers loading a missing file through a player that
    // fails.
    EXPECT_NO_THROW(control.LoadMovie(0, "/nonexistent/movie.tvk"));
}

TEST_F(ShockwaveFlashTest, SetVariableAndSetReturnValueReachThePlayer) {
    control->SetVariable("_root.ups.139", "1");
    ASSERT_EQ(player->writes.size(), 1u);
    EXPECT_EQ(player->writes[0], (std::pair<std::string, std::string>{"_root.ups.139", "1"}));
    control->SetReturnValue("<true/>");  // outside a request
    // A reply set while no request is open still reaches the player, which files it apart from the
    // requests.
    EXPECT_EQ(player->strayReturnValues, std::vector<std::string>{"<true/>"});
}

// The base fixture defines no SetUp, so overriding it here skips nothing. The Data folder holds
// the movie files the tests write.
class ShockwaveFlashMovieTest : public ShockwaveFlashTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath("Data"));
    }
    // Writes the bytes to a file under the temp dir and returns the full path. A failed open marks
    // the test failed but still returns the name.
    QString Write(const QString& name, const std::string& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return f.fileName();
    }
    // Builds a file from a four-byte signature prefix and a little-endian length that counts the 8
    // header bytes. For example, Fws("other") gets length 13, stored as 0D 00 00 00.
    static std::string Fws(const std::string& body) {
        std::string f = "FWS\x0a";
        const auto n = static_cast<std::uint32_t>(body.size() + 8);
        for (int i = 0; i < 4; ++i) f += static_cast<char>(n >> (8 * i));
        return f + body;
    }
    // Keeps Fws's header, including the uncompressed length, with only the first byte changed to
    // 'C'. The body is compressed with zlib, whose output is trimmed to the size compress reports.
    static std::string Cws(const std::string& body) {
        std::string f = Fws(body);
        f[0] = 'C';
        uLongf n = compressBound(static_cast<uLong>(body.size()));
        std::string z(n, '\0');
        compress(reinterpret_cast<Bytef*>(z.data()), &n,
                 reinterpret_cast<const Bytef*>(body.data()), static_cast<uLong>(body.size()));
        z.resize(n);
        return f.substr(0, 8) + z;
    }
    // Copies the control's current image; with no image the result is empty, so comparing it with
    // a built file then fails.
    std::string ImageBytes() const {
        const auto* image = control->Image();
        return image ? std::string(reinterpret_cast<const char*>(image->Data()), image->Size())
                     : "";
    }
    QTemporaryDir dir;
    // The 511-byte body (6 + 500 + 5) contains NUL bytes, so each part is built with an explicit
    // length instead of from a C string.
    const std::string body = std::string("\x3f\x03\x10\x00\x00\x00", 6) + std::string(500, 'b') +
                             std::string("\n\0end", 5);
};

TEST_F(ShockwaveFlashMovieTest, UncompressedMovieGetsAnImage) {
    const QString path = Write("Data/TovikLoader.tvk", Fws(body));
    control->SetMovie(path);
    EXPECT_EQ(control->Movie(), path);
    // An uncompressed movie is kept byte for byte as it was read.
    EXPECT_EQ(ImageBytes(), Fws(body));
    ASSERT_EQ(player->loads.size(), 1u);
    EXPECT_EQ(player->loads[0].path, path.toStdString());
    EXPECT_TRUE(player->loads[0].exists);
}

TEST_F(ShockwaveFlashMovieTest, CompressedMovieIsInflatedIntoTheImage) {
    control->SetMovie(Write("Data/TovikLoader.tvk", Cws(body)));
    // The compressed file is inflated and stored in the uncompressed form, so the image equals
    // Fws(body), not the file's bytes.
    EXPECT_EQ(ImageBytes(), Fws(body));
    EXPECT_TRUE(player->loads.at(0).exists);
}

TEST_F(ShockwaveFlashMovieTest, BackslashPathIsReadAndPassedOnAsGiven) {
    Write("Data/TovikLoader.tvk", Fws(body));
    // The path mixes '/' and '\\'. The control still finds the file on disk, yet it hands the
    // player the string exactly as given.
    const QString path = dir.path() + "/Data\\TovikLoader.tvk";
    control->SetMovie(path);
    EXPECT_NE(control->Image(), nullptr);
    EXPECT_EQ(player->loads.at(0).path, path.toStdString());
    EXPECT_TRUE(player->loads.at(0).exists);
}

// In order: a good load, a missing file, a truncated compressed file, and a blank path. Each
// failure clears the image left by the previous load, and each of the four loads reaches the
// player.
TEST_F(ShockwaveFlashMovieTest, MissingOrBrokenMovieGivesNoImageAndReplacesTheOldOne) {
    control->SetMovie(Write("Data/TovikLoader.tvk", Fws(body)));
    ASSERT_NE(control->Image(), nullptr);
    const QString missing = dir.filePath("Data/Missing.tvk");
    control->LoadMovie(0, missing);
    EXPECT_EQ(control->Image(), nullptr);
    // Keeping 14 bytes leaves the 8-byte header and only the first 6 bytes of the compressed data,
    // so inflating cannot finish.
    control->SetMovie(Write("Data/Broken.tvk", Cws(body).substr(0, 14)));
    EXPECT_EQ(control->Image(), nullptr);
    control->LoadMovie(0, " ");  // unload
    EXPECT_EQ(control->Image(), nullptr);
    ASSERT_EQ(player->loads.size(), 4u);
    EXPECT_TRUE(player->loads[0].exists);
    EXPECT_EQ(player->loads[1].path, missing.toStdString());
    EXPECT_FALSE(player->loads[1].exists);
    // exists is false here even though the file is on disk, because the file could not be turned
    // into an image.
    EXPECT_FALSE(player->loads[2].exists);
    EXPECT_EQ(player->loads[3].path, " ");
    EXPECT_FALSE(player->loads[3].exists);
}

TEST_F(ShockwaveFlashMovieTest, ReloadingReplacesTheImage) {
    control->SetMovie(Write("Data/A.tvk", Fws(body)));
    // The second load replaces the image rather than keeping the first one alongside it.
    control->LoadMovie(0, Write("Data/B.tvk", Fws("other")));
    EXPECT_EQ(ImageBytes(), Fws("other"));
}

}  // namespace

// Each press and release reaches the player as a pair of (pressed, code), with the code listed
// beside each Qt key. Auto-repeated presses and keys outside the table send nothing.
TEST_F(ShockwaveFlashTest, KeysReachThePlayerAsVirtualKeyCodes) {
    struct Case {
        Qt::Key key;
        int vk;
    } cases[] = {{Qt::Key_Left, 0x25},  {Qt::Key_Up, 0x26}, {Qt::Key_W, 'W'},
                 {Qt::Key_Space, 0x20}, {Qt::Key_F1, 0x70}, {Qt::Key_Escape, 0x1B},
                 {Qt::Key_7, '7'}};
    for (const Case& c : cases) {
        // keys is cleared for each case, so every expectation sees only the two events of that
        // case.
        player->keys.clear();
        QKeyEvent down(QEvent::KeyPress, c.key, Qt::NoModifier);
        QKeyEvent up(QEvent::KeyRelease, c.key, Qt::NoModifier);
        QCoreApplication::sendEvent(control.get(), &down);
        QCoreApplication::sendEvent(control.get(), &up);
        EXPECT_EQ(player->keys, (std::vector<std::pair<bool, int>>{{true, c.vk}, {false, c.vk}}))
            << c.vk;
    }
    player->keys.clear();
    // The last argument marks this event as auto-repeat.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(control.get(), &repeat);
    QKeyEvent unknown(QEvent::KeyPress, Qt::Key_Launch0, Qt::NoModifier);
    QCoreApplication::sendEvent(control.get(), &unknown);
    EXPECT_TRUE(player->keys.empty());
}

namespace {

// Where each scale mode puts the loader's 800 x 600 stage in the control, as a Flash player
// does: centred, scaled whole, filling, stretched, or at its own size.
struct StageCase {
    const char* name;
    int mode;
    QRectF area;
    QRectF stage;  // where the stage lands
};

// Traced for an 800 x 600 stage. Show all in 1600 x 900 scales by min(2, 1.5) = 1.5 to 1200 x 900
// and centres it: (1600 - 1200) / 2 = 200. No border scales by max = 2 to 1600 x 1200, at y = (900
// - 1200) / 2 = -150. No scale centres the stage unscaled: (1035 - 800) / 2 = 117.5.
TEST(StageTransform, PutsTheStageWhereTheScaleModeSays) {
    const StageCase cases[] = {
        {"show all, wide", flash::kShowAll, {0, 0, 1600, 900}, {200, 0, 1200, 900}},
        {"show all, tall", flash::kShowAll, {0, 0, 800, 1200}, {0, 300, 800, 600}},
        {"show all, moved area", flash::kShowAll, {10, 20, 400, 300}, {10, 20, 400, 300}},
        {"no border, wide", flash::kNoBorder, {0, 0, 1600, 900}, {0, -150, 1600, 1200}},
        {"exact fit", flash::kExactFit, {0, 0, 1600, 900}, {0, 0, 1600, 900}},
        {"no scale, larger", flash::kNoScale, {0, 0, 1035, 782}, {117.5, 91, 800, 600}},
        {"no scale, smaller", flash::kNoScale, {0, 0, 400, 300}, {-200, -150, 800, 600}},
        {"unknown mode shows all", 7, {0, 0, 1600, 900}, {200, 0, 1200, 900}},
    };
    for (const StageCase& c : cases) {
        const QRectF got =
            flash::StageTransform(c.mode, QSizeF(800, 600), c.area).mapRect(QRectF(0, 0, 800, 600));
        EXPECT_EQ(got, c.stage) << c.name;
    }
    // Nothing to place, or nowhere to place it: no transform to divide by zero with.
    EXPECT_TRUE(
        flash::StageTransform(flash::kShowAll, QSizeF(0, 0), QRectF(0, 0, 10, 10)).isIdentity());
    // An empty area needs no scaling in no-scale mode, yet it still yields the identity.
    EXPECT_TRUE(flash::StageTransform(flash::kNoScale, QSizeF(800, 600), QRectF()).isIdentity());
}

}  // namespace
