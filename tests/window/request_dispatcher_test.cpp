// The movie's requests, answered by the main window through a scripted player.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "base/movie_bridge.h"
#include "floors/core/genmap_call.h"
#include "platform/flash/peer_protocol.h"
#include "support/main_window_fixture.h"
#include "tests/support/builders.h"

using namespace cheats;

using DispatcherTest = MainWindowTest;

namespace {
using test_support::Num;
using test_support::Str;

// The reply IRnd gives for bound n from the next output of a fresh copy of the stream.
std::string ExpectedIRnd(std::uint32_t seed, int stream, int draws, std::int64_t n) {
    // A fresh session of 2000 streams, built from the same seed as the dispatcher's, replays the
    // stream to the wanted draw. Multiplying by n and shifting right by 32 maps y into 0 to n-1;
    // for example y = 2^31 with n = 100 gives 50.
    RandSession s(2000, seed);
    std::uint32_t y = 0;
    for (int i = 0; i < draws; ++i) y = s.Stream(stream).Next();
    return Num(
        std::to_string((static_cast<std::uint64_t>(y) * static_cast<std::uint64_t>(n)) >> 32));
}
}  // namespace

TEST_F(DispatcherTest, NamesAreMatchedExactlyAndUnknownOnesDoNothing) {
    // Names are matched exactly: changing the case or leaving the name empty gives no reply.
    for (const char* name :
         {"getstartupitems", "GETSAVENAME", "irnd", "Nothing", "hostDebug", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Request(name, Num("1") + Num("2")));
    }
    // A truncated request or one without returntype is dropped without any call or message.
    EXPECT_FALSE(player->Inject("<invoke name=\"GetSaveName\">"));  // no returntype: no name
    EXPECT_FALSE(player->Inject("<inv"));
    EXPECT_TRUE(player->calls.empty());
    EXPECT_TRUE(driver.boxes.empty());
}

TEST_F(DispatcherTest, GetStartupItemsRepliesAndSendsTrinkets) {
    struct Case {
        bool custom;
        std::vector<std::int32_t> items;
        int t1, t2;
        std::string reply;
        std::vector<std::string> calls;
        bool writesUps;
    } cases[] = {
        {false, {5, 6}, 30, 31, "<array></array>", {}, false},
        {true, {}, 0, 0, "<array></array>", {}, false},
        {true, {}, 30, 0, "<array></array>", {Num("30")}, false},
        {true,
         {12, 12, 7},
         0,
         0,
         "<array><property id=\"0\"><number>12</number></property><property "
         "id=\"1\"><number>12</number>"
         "</property><property id=\"2\"><number>7</number></property></array>",
         {},
         false},
        {true,
         {1},
         0,
         41,
         "<array><property id=\"0\"><number>1</number></property></array>",
         {Num("41")},
         true},
        {true,
         {1},
         29,
         41,
         "<array><property id=\"0\"><number>1</number></property></array>",
         {Num("29"), Num("41")},
         true},
    };
    // Each case starts from empty call and write logs. The cases show that trinkets are sent only
    // with the custom challenge checked, nonzero ones only, first before second, and that the two
    // writes appear only when the second trinket is set.
    for (const Case& c : cases) {
        player->calls.clear();
        player->writes.clear();
        form->CustomChallange1->SetChecked(c.custom);
        StartupItems = c.items;
        StartupTrinket1 = c.t1;
        StartupTrinket2 = c.t2;
        // Without the custom challenge, the reply is an empty array even when items are set. With
        // it, the items are listed in order, duplicates included.
        EXPECT_EQ(Request("getStartupItems"), c.reply);
        std::vector<std::string> expected;
        for (const auto& v : c.calls)
            expected.push_back(
                "<invoke name=\"externalCallBackTrinkets\" returntype=\"xml\"><arguments>" + v +
                "</arguments></invoke>");
        EXPECT_EQ(player->calls, expected);
        if (c.writesUps) {
            ASSERT_EQ(player->writes.size(), 2u);
            EXPECT_EQ(player->writes[0],
                      (std::pair<std::string, std::string>{"_root.a.ups.139", "1"}));
            EXPECT_EQ(player->writes[1],
                      (std::pair<std::string, std::string>{"_root.ups.139", "1"}));
        } else {
            EXPECT_TRUE(player->writes.empty());
        }
    }
}

TEST_F(DispatcherTest, IRndDrawsFromTheNumberedStream) {
    CurrentFloor = 3;
    // s = 2 on floor 3 is stream 32; two draws give the first two outputs of that stream.
    EXPECT_EQ(Request("IRnd", Num("100") + Num("2")), ExpectedIRnd(12345, 32, 1, 100));
    // A stream number of 2.9 draws from the same stream as 2, so the second request gets that
    // stream's second output.
    EXPECT_EQ(Request("IRnd", Num("100") + Num("2.9")), ExpectedIRnd(12345, 32, 2, 100));
    // s = 7 is stream 7 on any floor; the bound is truncated toward zero.
    EXPECT_EQ(Request("IRnd", Num("6.99") + Num("7")), ExpectedIRnd(12345, 7, 1, 6));
    // A bound of 1 always scales to 0, and a bound of 0 answers 0 too.
    EXPECT_EQ(Request("IRnd", Num("1") + Num("8")), Num("0"));
    EXPECT_EQ(Request("IRnd", Num("0") + Num("8")), Num("0"));
}

TEST_F(DispatcherTest, RandomStreamsOutsideTheSessionAnswerZeroWithoutDrawing) {
    CurrentFloor = 0;
    // -3 is below the first stream and 2000 is one past the last of the 2000 streams. Both answer
    // 0, as does FRnd on stream 5000.
    EXPECT_EQ(Request("IRnd", Num("100") + Num("-3")), Num("0"));
    EXPECT_EQ(Request("IRnd", Num("100") + Num("2000")), Num("0"));
    EXPECT_EQ(Request("FRnd", Num("5000")), Num("0"));
    CurrentFloor = 25;  // 25 x 100 + 20 lies beyond the last stream
    EXPECT_EQ(Request("IRnd", Num("100") + Num("20")), Num("0"));
    // No stream moved: stream 0 still gives its second output (the first seeded stream 1).
    CurrentFloor = 0;
    // Stream 7 still gives the first output of a fresh session, which shows that none of the
    // refused requests drew a value.
    EXPECT_EQ(Request("IRnd", Num("1000") + Num("7")), ExpectedIRnd(12345, 7, 1, 1000));
}

TEST_F(DispatcherTest, FRndRepliesWithTheFractionInGeneralForm) {
    // FRnd divides the raw output by 2^32, which gives a fraction in [0, 1) formatted by
    // FormatFloat. On floor 2, the argument 50 selects stream 50.
    RandSession s(2000, 12345);
    const std::uint32_t y = s.Stream(50).Next();
    CurrentFloor = 2;
    EXPECT_EQ(Request("FRnd", Num("50")), Num(quorvane::FormatFloat(y / 4294967296.0)));
}

TEST_F(DispatcherTest, BadNumbersReachTheExceptionDisplayWithoutAReply) {
    // Bad number text, a string in place of a number, no arguments at all, and a number too large
    // for a double each give one message with the program's caption and no reply.
    for (const std::string& args :
         {Num("abc") + Num("1"), Num("10") + Str("1"), std::string(), Num("1e400") + Num("1")}) {
        SCOPED_TRACE(args);
        driver.boxes.clear();
        EXPECT_FALSE(Request("IRnd", args));
        ASSERT_EQ(driver.boxes.size(), 1u);
        EXPECT_EQ(driver.boxes[0].caption.toStdString(), "Thornwake CNF Quorvane");
    }
    driver.boxes.clear();
    EXPECT_FALSE(Request("FRnd", Str("x")));
    EXPECT_EQ(driver.boxes.size(), 1u);
}

TEST_F(DispatcherTest, NewStartFalseOnlyRefreshesTheFloor) {
    // NewStart false takes the floor from "4.7" by truncation and does not reseed, even with a new
    // seed each run enabled. The starting seed 12345 is kept.
    player->variables["_root.chaps"] = "4.7";
    form->NewSeedEachRun1->SetChecked(true);
    EXPECT_FALSE(Request("NewStart", "<false/>"));
    EXPECT_EQ(CurrentFloor, 4);
    EXPECT_EQ(CurrentSeed, 12345);
    EXPECT_TRUE(player->calls.empty());
}

TEST_F(DispatcherTest, NewStartKeepsTheFloorWhenTheMovieCannotTellIt) {
    CurrentFloor = 6;
    // An undefined or empty value, or a read that fails, leaves the floor at 6 without showing a
    // message.
    for (const char* v : {"undefined", ""}) {
        player->variables["_root.chaps"] = v;
        Request("NewStart", "<false/>");
        EXPECT_EQ(CurrentFloor, 6);
    }
    player->variables.erase("_root.chaps");
    player->failingVariables.insert("_root.chaps");
    Request("NewStart", "<false/>");
    EXPECT_EQ(CurrentFloor, 6);
    EXPECT_TRUE(driver.boxes.empty());
}

TEST_F(DispatcherTest, NewRunShowsBannerAndStatusAndReseeds) {
    player->variables["_root.chaps"] = "1";
    form->EnableSeededRandom1->SetChecked(true);
    CurrentSeed = 42;
    // Stream 7 is moved on before the run. The IRnd check at the end then proves that NewStart
    // rebuilt the session from seed 42.
    MainRandSession.Stream(7).Next();  // streams have moved on since the last run
    Request("NewStart", "<true/>");
    ASSERT_EQ(player->calls.size(), 2u);
    // The banner comes first, the status line second, with the seed listed in it.
    EXPECT_EQ(player->calls[0],
              "<invoke name=\"displayTextInfo\" "
              "returntype=\"xml\"><arguments><number>450</number><number>400"
              "</number><number>20</number><string>Quorvane "
              "0.9</string><number>16777215</number></arguments>"
              "</invoke>");
    EXPECT_EQ(player->calls[1],
              "<invoke name=\"displayTextInfo\" "
              "returntype=\"xml\"><arguments><number>30</number><number>430"
              "</number><number>15</number><string>Seed: 42; "
              "</string><number>10551200</number></arguments>"
              "</invoke>");
    CurrentFloor = 0;
    EXPECT_EQ(Request("IRnd", Num("1000") + Num("7")), ExpectedIRnd(42, 7, 1, 1000));
}

TEST_F(DispatcherTest, StatusLinePartsInOrder) {
    player->variables["_root.chaps"] = "1";
    form->Enable1->SetChecked(true);
    form->EnableChallengeMode1->SetChecked(true);
    ActiveChallenge = std::make_unique<CHALLENGE>();
    form->EnableSeededRandom1->SetChecked(true);
    CheatMap["Infinite Bombs"].Active = true;
    form->CustomChallange1->SetChecked(true);
    Request("NewStart", "<true/>");
    ASSERT_EQ(player->calls.size(), 2u);
    // The status parts appear in a fixed order: second save, challenge mode, seed, cheats,
    // starting items.
    EXPECT_NE(player->calls[1].find(
                  "<string>Using 2nd save; Challenge Mode: ON; Seed: 12345; Cheats: ON; "
                  "Starting Items: ON</string>"),
              std::string::npos);
}

TEST_F(DispatcherTest, NoStatusLineWhenNothingIsOn) {
    player->variables["_root.chaps"] = "1";
    form->EnableChallengeMode1->SetChecked(true);  // without a loaded challenge it says nothing
    // operator[] creates an inactive cheat. Together with challenge mode that has no loaded
    // challenge, it adds no part, so only the banner is sent.
    CheatMap["Off Cheat"];
    Request("NewStart", "<true/>");
    EXPECT_EQ(player->calls.size(), 1u);
}

TEST_F(DispatcherTest, ReseedOnDieKeepsAUserSeedForOneRun) {
    player->variables["_root.chaps"] = "1";
    form->NewSeedEachRun1->SetChecked(true);
    CurrentSeed = 777;
    SeedChosenByUser = true;
    // A seed the user chose survives one run even with a new seed each run, and the flag is
    // cleared. The next run then picks a fresh, nonnegative seed.
    Request("NewStart", "<true/>");
    EXPECT_EQ(CurrentSeed, 777);
    EXPECT_FALSE(SeedChosenByUser);
    Request("NewStart", "<true/>");
    EXPECT_NE(CurrentSeed, 777);
    EXPECT_GE(CurrentSeed, 0);
}

TEST_F(DispatcherTest, ChallengeSeedAndCharacterAtRunStart) {
    player->variables["_root.chaps"] = "1";
    form->EnableChallengeMode1->SetChecked(true);
    ActiveChallenge = std::make_unique<CHALLENGE>();
    ActiveChallenge->Flags = kChallengeSeed | kChallengeSkin;
    ActiveChallenge->Seed = 99;
    ActiveChallenge->Skin = 3;
    // The challenge's seed replaces the current one, and its skin is sent before anything else, as
    // the first call.
    Request("NewStart", "<true/>");
    EXPECT_EQ(CurrentSeed, 99);
    ASSERT_GE(player->calls.size(), 1u);
    EXPECT_EQ(player->calls[0],
              "<invoke name=\"externalCallBackSetGlobal\" "
              "returntype=\"xml\"><arguments><string>skiner</string>"
              "<number>3</number></arguments></invoke>");
}

TEST_F(DispatcherTest, AFailingCallInNewStartStopsBeforeTheReseed) {
    player->variables["_root.chaps"] = "1";
    form->EnableChallengeMode1->SetChecked(true);
    ActiveChallenge = std::make_unique<CHALLENGE>();
    ActiveChallenge->Flags = kChallengeSeed | kChallengeSkin;
    ActiveChallenge->Seed = 99;
    player->failingCalls.insert("externalCallBackSetGlobal");
    // The failing skin call shows one message and ends NewStart before the banner and the reseed.
    // Stream 7 still matches a session seeded with 12345.
    Request("NewStart", "<true/>");
    EXPECT_EQ(driver.boxes.size(), 1u);
    EXPECT_TRUE(player->CallsTo("displayTextInfo").empty());
    CurrentFloor = 0;
    EXPECT_EQ(Request("IRnd", Num("1000") + Num("7")), ExpectedIRnd(12345, 7, 1, 1000));
}

TEST_F(DispatcherTest, FileRequests) {
    WriteFile("one.txt", "A");
    WriteFile("empty.txt", "");
    WriteFile("mixed.txt", "a<b&c\r\nsecond\rthird\nfourth\n");
    // LoadFile ends every line with CR LF, whatever ending it had, adds one after the last line,
    // and escapes the text for XML. Empty and missing files give no reply.
    EXPECT_EQ(Request("LoadFile", Str(PathOf("one.txt"))), Str("A\r\n"));
    EXPECT_FALSE(Request("LoadFile", Str(PathOf("empty.txt"))));
    EXPECT_FALSE(Request("LoadFile", Str(PathOf("missing.txt"))));
    EXPECT_EQ(Request("LoadFile", Str(PathOf("mixed.txt"))),
              Str("a&lt;b&amp;c\r\nsecond\r\nthird\r\nfourth\r\n"));

    // SaveFile unescapes the text once, so "&amp;amp;" is written as "&amp;". It writes CR LF line
    // ends with a final one, and replaces any existing file. A path in a missing folder is dropped
    // without a message.
    EXPECT_FALSE(Request("SaveFile", Str(PathOf("out.txt")) + Str("x&lt;y&amp;amp;\nline2&quot;")));
    EXPECT_EQ(ReadFile("out.txt"), "x<y&amp;\r\nline2\"\r\n");
    Request("SaveFile", Str(PathOf("out.txt")) + Str("replaced"));
    EXPECT_EQ(ReadFile("out.txt"), "replaced\r\n");
    Request("SaveFile", Str(PathOf("no/such/folder/out.txt")) + Str("lost"));  // ignored

    // DeleteFile sends no reply, and deleting a file that is already gone does nothing.
    EXPECT_FALSE(Request("DeleteFile", Str(PathOf("one.txt"))));
    EXPECT_FALSE(std::filesystem::exists(PathOf("one.txt")));
    Request("DeleteFile", Str(PathOf("one.txt")));  // missing: nothing
    EXPECT_TRUE(driver.boxes.empty());
}

TEST_F(DispatcherTest, FilePathsHoldingANulNameNoFile) {
    WriteFile("present.txt", "here");
    WriteFile("keep.txt", "kept");
    const std::string nul(1, '\0');
    // Cut at the NUL, each path would name a real file. The file requests still leave those files
    // alone and show no message.
    EXPECT_FALSE(Request("LoadFile", Str(PathOf("present.txt") + nul + ".bogus")));
    Request("DeleteFile", Str(PathOf("keep.txt") + nul + "x"));
    EXPECT_EQ(ReadFile("keep.txt"), "kept");
    Request("SaveFile", Str(PathOf("present.txt") + nul + "x") + Str("overwritten"));
    EXPECT_EQ(ReadFile("present.txt"), "here");
    EXPECT_TRUE(driver.boxes.empty());
}

TEST_F(DispatcherTest, LoadFileRefusesAFileWhoseReplyWouldPassTheMessageLimit) {
    // Every '<' takes four bytes escaped: a quarter of the limit and a little more is too much,
    // though the file is well under the file-size limit.
    const std::size_t quarter = flash::peer::kMaxPayload / 4;
    WriteFile("big.txt", std::string(quarter + 16, '<'));
    EXPECT_FALSE(Request("LoadFile", Str(PathOf("big.txt"))));
    EXPECT_TRUE(driver.boxes.empty());
}

TEST_F(DispatcherTest, SecondSaveGuardsFileAndProcessRequests) {
    WriteFile("one.txt", "A");
    // With the second save on, the file requests do nothing and GetSaveName gives the other name.
    form->Enable1->SetChecked(true);
    EXPECT_FALSE(Request("LoadFile", Str(PathOf("one.txt"))));
    Request("SaveFile", Str(PathOf("two.txt")) + Str("x"));
    Request("DeleteFile", Str(PathOf("one.txt")));
    EXPECT_FALSE(std::filesystem::exists(PathOf("two.txt")));
    EXPECT_TRUE(std::filesystem::exists(PathOf("one.txt")));
    EXPECT_EQ(Request("GetSaveName"), Str("qv"));
    form->Enable1->SetChecked(false);
    EXPECT_EQ(Request("GetSaveName"), Str("so"));
}

TEST_F(DispatcherTest, CreateProcessStartsTheSeventhArgumentsCommandLine) {
    const std::string marker = PathOf("started marker");
    // Only the seventh string is run, with "&quot;" unescaped, so the quoted path containing a
    // space reaches touch as one argument.
    const std::string args = Str("a") + Str("b") + Str("c") + Str("d") + Str("e") + Str("f") +
                             Str("/usr/bin/touch &quot;" + marker + "&quot;") + Str("unused");
    Request("CreateProcess", args);
    // The program starts without being waited for, so the marker is polled for up to 200 × 10 ms.
    for (int i = 0; i < 200 && !std::filesystem::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(marker));
    EXPECT_TRUE(driver.boxes.empty());

    // Too few arguments, or no XML: the exception display, nothing started.
    Request("CreateProcess", Str("a") + Str("/usr/bin/touch x"));
    EXPECT_EQ(driver.boxes.size(), 1u);
    player->Inject("<invoke name=\"CreateProcess\" returntype=\"xml\"><arguments><string>");
    EXPECT_EQ(driver.boxes.size(), 2u);
}

// Each kind's size bound is met before anything reads the request: past it the exception
// display says so and nothing is done; within it the request is served as ever.
TEST_F(DispatcherTest, ARequestPastItsKindsSizeIsRefusedUnread) {
    const std::string marker = PathOf("started marker");
    const std::string start = "/usr/bin/touch &quot;" + marker + "&quot;";
    struct Case {
        const char* name;
        std::string args;  // what comes before the padding
        bool replies;      // when served
    };
    const Case cases[] = {
        {"IRnd", Num("100") + Num("2"), true},
        {"GetSaveName", "", true},
        {"GetApplicationPath", "", true},
        {"CreateProcess",
         Str("a") + Str("b") + Str("c") + Str("d") + Str("e") + Str("f") + Str(start) +
             Str("unused"),
         false},
    };
    // 256 << 10 is 262144 bytes.
    constexpr std::size_t kBound = 256u << 10;
    for (const bool past : {false, true}) {
        for (const Case& c : cases) {
            // The request as the fixture writes it, padded to the bound or one byte past it.
            const std::size_t envelope =
                ("<invoke name=\"" + std::string(c.name) + "\" returntype=\"xml\"><arguments>" +
                 c.args + Str("") + "</arguments></invoke>")
                    .size();
            const std::size_t boxes = driver.boxes.size();
            const auto reply =
                Request(c.name, c.args + Str(std::string(kBound - envelope + past, ' ')));
            // Within the bound each kind is served as usual. CreateProcess sends no reply but does
            // start its program.
            if (!past) {
                EXPECT_EQ(reply.has_value(), c.replies) << c.name;
                EXPECT_EQ(driver.boxes.size(), boxes) << c.name;
                continue;
            }
            // One byte past the bound gives no reply and a message that begins with the request's
            // name.
            EXPECT_FALSE(reply) << c.name;
            ASSERT_EQ(driver.boxes.size(), boxes + 1) << c.name;
            EXPECT_TRUE(driver.boxes.back().text.startsWith(QString(c.name) + ": the request is "))
                << c.name << ": " << driver.boxes.back().text.toStdString();
        }
        if (!past) {
            // Only the pass within the bound starts the program. Its marker is removed so the pass
            // past the bound can check that nothing ran.
            for (int i = 0; i < 200 && !std::filesystem::exists(marker); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_TRUE(std::filesystem::exists(marker));
            std::filesystem::remove(marker);
        } else {
            // Given the time the started program took above.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_FALSE(std::filesystem::exists(marker));
        }
    }
}

TEST_F(DispatcherTest, ApplicationPathIsTheProgramFolder) {
    const auto reply = Request("GetApplicationPath");
    ASSERT_TRUE(reply);
    // The reply is an absolute path ending in a slash; "/</string>" is the last 10 characters.
    EXPECT_EQ(reply->rfind("<string>/", 0), 0u);
    EXPECT_EQ(reply->substr(reply->size() - 10), "/</string>");
}

TEST_F(DispatcherTest, QuitClosesTheWindowAndWritesTheSettings) {
    form->show();
    Request("Quit");
    // Quit hides the form and writes the settings file with its seed section.
    EXPECT_FALSE(form->isVisible());
    EXPECT_NE(ReadFile("QVSettings.ini").find("[SeedSettings]"), std::string::npos);
}

TEST_F(DispatcherTest, MutatedRequestsNeverCrashOrHang) {
    // Files and programs stay out of reach: the guarded requests do nothing while the
    // second save is on. Every other request meets truncated, mangled and junk texts.
    form->Enable1->SetChecked(true);
    player->variables["_root.chaps"] = "2";
    const std::vector<std::string> corpus = {
        "<invoke name=\"IRnd\" "
        "returntype=\"xml\"><arguments><number>100</number><number>3</number></arguments></invoke>",
        "<invoke name=\"FRnd\" "
        "returntype=\"xml\"><arguments><number>12</number></arguments></invoke>",
        "<invoke name=\"NewStart\" returntype=\"xml\"><arguments><false/></arguments></invoke>",
        "<invoke name=\"getStartupItems\" returntype=\"xml\"></invoke>",
        "<invoke name=\"GetSaveName\" returntype=\"xml\"></invoke>",
        "<invoke name=\"Loaded\" returntype=\"xml\"></invoke>",
        "<invoke name=\"CreateProcess\" "
        "returntype=\"xml\"><arguments><string>a</string></arguments></invoke>",
        "<invoke name=\"genMap\" "
        "returntype=\"xml\"><arguments><number>1</number></arguments></invoke>",
        "<invoke name=\"Hurt\" "
        "returntype=\"xml\"><arguments><number>0.7</number></arguments></invoke>",
    };
    const std::string alphabet = "<>/\"= namber0123456789.-eE&;invokeIRndFRndtrue\r\n\t\x01\xff";
    // A fixed seed makes the 100000 mutants the same on every run.
    std::mt19937 rng(20261215);
    form->CustomChallange1->SetChecked(true);
    int replies = 0;
    for (int i = 0; i < 100000; ++i) {
        std::string t = corpus[rng() % corpus.size()];
        // One to four edits per mutant, stopped early if the text empties, since each edit takes
        // its position modulo the length.
        const int edits = 1 + rng() % 4;
        for (int e = 0; e < edits && !t.empty(); ++e) {
            const std::size_t at = rng() % t.size();
            // The five edits: erase up to 8 characters, insert a character from the alphabet,
            // replace a character, truncate, or copy a slice of up to 16 characters into the text.
            switch (rng() % 5) {
                case 0:
                    t.erase(at, 1 + rng() % 8);
                    break;
                case 1:
                    t.insert(at, 1, alphabet[rng() % alphabet.size()]);
                    break;
                case 2:
                    t[at] = alphabet[rng() % alphabet.size()];
                    break;
                case 3:
                    t.resize(at);
                    break;
                case 4:
                    t.insert(at, t.substr(rng() % t.size(), 1 + rng() % 16));
                    break;
            }
        }
        if (player->Inject(t)) ++replies;
        // The logs are trimmed past 1000 entries, so memory stays bounded over the whole loop.
        if (driver.boxes.size() > 1000) driver.boxes.clear();
        if (player->requests.size() > 1000) player->requests.clear();
        if (player->calls.size() > 1000) player->calls.clear();
    }
    EXPECT_GT(replies, 1000);  // many mutants still parse and are answered
}

namespace {
// Only the floor (second argument) and the target (seventh) vary. Targets 0 and 500 are the ones
// the error test expects to be refused.
std::string GenMapArgs(int floor, int target) {
    return Num("1") + Num(std::to_string(floor)) +
           "<array><property id=\"0\"><number>3</number></property></array>" + "<false/>" +
           Num("35") + "<false/>" + Num(std::to_string(target)) + Num("0") + "<false/>" + Num("0");
}
}  // namespace

TEST_F(DispatcherTest, GenMapIsAnsweredByTheGeneratorWithTheMenuStates) {
    const std::string request = "<invoke name=\"genMap\" returntype=\"xml\"><arguments>" +
                                GenMapArgs(3, 12) + "</arguments></invoke>";
    for (bool fix : {false, true}) {
        SCOPED_TRACE(fix);
        form->NewSecretMapGenAlgorithm1->SetChecked(fix);
        form->EnableSeededRandom1->SetChecked(true);
        // The expected reply comes from running the generator on copies of MainRand and the
        // session. The dispatcher must then leave both states where the copies ended.
        MTRand mainCopy = MainRand;
        RandSession sessionCopy = MainRandSession;
        const std::string expected =
            floors::GenMapReply(request, fix, true, mainCopy, sessionCopy, CheatMap);
        EXPECT_EQ(player->Inject(request), expected);
        // Seeded: the floor's stream moved on, MainRand did not.
        EXPECT_EQ(std::memcmp(MainRand.state, mainCopy.state, sizeof mainCopy.state), 0);
        // Comparing "left" shows that stream 34 moved on exactly as far as the copy did.
        EXPECT_EQ(MainRandSession.Stream(34).left, sessionCopy.Stream(34).left);
    }
    form->EnableSeededRandom1->SetChecked(false);
    const RandSession before = MainRandSession;
    const auto unseeded = player->Inject(request);
    ASSERT_TRUE(unseeded);
    EXPECT_EQ(unseeded->rfind("<array><property id=\"0\"><array>", 0), 0u);
    // Without seeding, the reply is still an array of arrays, while stream 34 stays where it was.
    EXPECT_EQ(MainRandSession.Stream(34).left,
              before.Stream(34).left);  // drawn from MainRand instead
    EXPECT_TRUE(driver.boxes.empty());
}

TEST_F(DispatcherTest, GenMapErrorsReachTheExceptionDisplayWithoutAReply) {
    // Too few arguments, targets 0 and 500, and a non-numeric first argument each give one message
    // and no reply.
    for (const std::string& args :
         {Num("1") + Num("3"), GenMapArgs(3, 0), GenMapArgs(3, 500),
          std::string("<number>x</number>") + GenMapArgs(3, 10).substr(17)}) {
        SCOPED_TRACE(args);
        driver.boxes.clear();
        EXPECT_FALSE(player->Inject("<invoke name=\"genMap\" returntype=\"xml\"><arguments>" +
                                    args + "</arguments></invoke>"));
        EXPECT_EQ(driver.boxes.size(), 1u);
    }
    driver.boxes.clear();
    // An arguments block that is never closed is reported the same way.
    EXPECT_FALSE(
        player->Inject("<invoke name=\"genMap\" returntype=\"xml\"><arguments><number>1</number>"));
    EXPECT_EQ(driver.boxes.size(), 1u);
}
