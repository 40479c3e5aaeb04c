// The stand-in movie against a fake host, and the stand-in loader movie file.

#include "standin/standin_movie.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QProcess>
#include <QRegion>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/xml_reader.h"
#include "platform/flash/shockwave_flash.h"
#include "support/recording_driver.h"
#include "tests/support/builders.h"

namespace {

using flash::EFlashError;
using flash::MoviePlayer;

// Names of the requests a full run start sends, in the order the host must receive them. Indices
// used below: 0 is Loaded, 2 is GetApplicationPath, 3 is NewStart, 5 is genMap and 6 is
// StartChallenge. After a reload the whole list repeats, and the R key and floor teleport send
// only part of it.
const std::vector<std::string> kStartRequests = {
    "Loaded",          "GetSaveName", "GetApplicationPath", "NewStart",
    "getStartupItems", "genMap",      "StartChallenge"};

// Reads the name attribute off a request's root element. A well-formed request with no name
// attribute yields an empty string. Text the XML reader rejects yields "<bad xml>", so Names() can
// still list it without throwing.
std::string NameOf(const std::string& request) {
    try {
        return quorvane::XmlDocument::Parse(request).Root().Attribute("name").value_or("");
    } catch (const quorvane::XmlError&) {
        return "<bad xml>";
    }
}

// One request as the host saw it. The text is kept whole so tests can compare exact XML.
struct Request {
    std::string text;
    // -1 when the host had no player pointer at the time, which happens once the pointer is
    // cleared.
    int frame = -1;  // the movie's frame while the host handled it
};

// Host that records every request and counts repaint requests. It can answer a request
// synchronously through `answer`, which may call SetReturnValue, reload the movie or destroy it
// while the request is still being handled.
class FakeHost : public flash::PlayerHost {
  public:
    void MovieRequest(const std::string& request) override {
        // The frame is read before `answer` runs, so it is the frame the movie was on when it sent
        // the request, not one that the answer may have changed. Reading it through `player` means
        // a cleared pointer gives -1 instead of touching a destroyed movie.
        requests.push_back({request, player ? player->FrameNum() : -1});
        if (answer) answer(request);
    }
    void MovieFSCommand(const std::string&, const std::string&) override {}
    // Only counted. Tests compare the count before and after a call to see that a repaint was
    // requested.
    void MovieRepaint() override { ++repaints; }

    // Request names in arrival order, for comparing against lists such as kStartRequests.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& r : requests) out.push_back(NameOf(r.text));
        return out;
    }

    // Set by whoever owns the movie. Left null when frames are not of interest, for example in the
    // unload case, which sends nothing.
    MoviePlayer* player = nullptr;
    // Empty means the host answers nothing, so the movie falls back to its built-in values such as
    // the built-in floor.
    std::function<void(const std::string&)> answer;
    std::vector<Request> requests;
    int repaints = 0;
};

// Runs the posted work of the movie; no waiting on a clock.
void Drain() {
    // A fixed ten passes rather than one, so that work posted by posted work also runs, for
    // example the next start request queued after the previous one. A chain longer than ten passes
    // would be left pending.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}

// Fixture with one movie attached to one recording host. Members are destroyed in reverse order
// (movie, then host, then driver), so the movie never outlives the host it points to. `driver` is
// declared first so it exists before the movie is created.
class StandInMovieTest : public testing::Test {
  protected:
    // The player pointer is set before Attach, so even the first request records a real frame
    // number.
    StandInMovieTest() : movie(standin::CreateStandInMovie()) {
        host.player = movie.get();
        movie->Attach(&host);
    }
    // Loads the movie and lets it start its run.
    void Start() {
        // The path is one of the loader file names the movie accepts. A path under /nowhere with
        // false gives no run at all, as the first test shows.
        movie->Load("/opt/game/Data/TovikLoader.tvk", true);
        Drain();
    }
    // Wraps name and argument XML into an invoke via the builder and returns the movie's XML
    // reply.
    std::string Call(const std::string& name, const std::string& args = "") {
        return movie->CallFunction(test_support::Invoke(name, args));
    }
    // 800 x 600 target, used by the tests as the movie's design size. The magenta fill shows any
    // pixel that Paint leaves untouched.
    QImage Render() {
        QImage image(800, 600, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter p(&image);
        movie->Paint(p, image.rect());
        return image;
    }

    // Collects message boxes. AnExceptionOfTheHostIsShownAndTheGameGoesOn reads `boxes` to see the
    // host's error text.
    RecordingDriver driver;
    FakeHost host;
    // Created by the initializer list before the constructor body attaches the host.
    std::unique_ptr<MoviePlayer> movie;
};

// The genMap reply layout: the 80 cells, then the values 1..20 (-1 = undefined).
std::string FloorReply(const std::vector<std::string>& cells, const std::vector<int>& props) {
    // Property 0 holds the cell array. With 80 cells the ids run 0..79.
    std::string out = "<array><property id=\"0\"><array>";
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::string& c = cells[i];
        // Cells starting with "hide" go out as strings and all others as numbers. So "hide3"
        // becomes <string>hide3</string> and "0.75" becomes <number>0.75</number>.
        const std::string v =
            c.rfind("hide", 0) == 0 ? "<string>" + c + "</string>" : "<number>" + c + "</number>";
        out += "<property id=\"" + std::to_string(i) + "\">" + v + "</property>";
    }
    out += "</array></property>";
    // Starts at 1: props[0] is never sent. 21 entries give properties 1..20, and an empty vector
    // gives only property 0.
    for (std::size_t k = 1; k < props.size(); ++k) {
        out += "<property id=\"" + std::to_string(k) + "\">";
        // Negative values mean undefined, so -1 becomes <undefined/> and 35 becomes
        // <number>35</number>.
        out += props[k] < 0 ? "<undefined/>" : "<number>" + std::to_string(props[k]) + "</number>";
        out += "</property>";
    }
    return out + "</array>";
}

// Always returns at least one piece. "" gives {""}, "a,,b" gives {"a", "", "b"}, and "5,12,5"
// gives three.
std::vector<std::string> SplitCommas(const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const auto c = s.find(',', start);
        // When no comma is left, c is npos, so c - start is huge and substr takes the rest of the
        // string.
        out.push_back(s.substr(start, c - start));
        if (c == std::string::npos) return out;
        start = c + 1;
    }
}

// --- Loading and the run start ------------------------------------------------------------

TEST_F(StandInMovieTest, MissingMovieSendsNothingAndHasNoVariables) {
    // A path the movie cannot use. Nothing is sent, the frame stays 0, and reading a variable or
    // calling a function raises EFlashError.
    movie->Load("/nowhere/TovikLoader.tvk", false);
    Drain();
    EXPECT_TRUE(host.requests.empty());
    EXPECT_EQ(movie->FrameNum(), 0);
    EXPECT_THROW(movie->GetVariable("_root.chaps"), EFlashError);
    EXPECT_THROW(Call("displayTextInfo"), EFlashError);
}

// Checks both the timing of the requests and their exact wire form.
TEST_F(StandInMovieTest, LoadSendsTheGameRequestsFromTheEventLoopInOrder) {
    movie->Load("/opt/game/Data/TovikLoader.tvk", true);
    // Load only queues the start. Requests go out later, from the event loop.
    EXPECT_TRUE(host.requests.empty()) << "requests must not be sent inside Load";
    Drain();
    ASSERT_EQ(host.Names(), kStartRequests);

    for (const auto& r : host.requests) {
        SCOPED_TRACE(r.text);
        const quorvane::XmlDocument doc = quorvane::XmlDocument::Parse(r.text);
        const quorvane::XmlNode invoke = doc.Root();
        EXPECT_EQ(invoke.Name(), "invoke");
        EXPECT_EQ(invoke.Attribute("returntype"), "xml");
        const std::string name = invoke.Attribute("name").value_or("");
        const std::string head = "<invoke name=\"" + name + "\" returntype=\"xml\">";
        // The head must match byte for byte, with name before returntype. Parsing the XML alone
        // would accept the attributes in either order.
        EXPECT_EQ(r.text.substr(0, head.size()), head);
        // Of the start requests, only NewStart and genMap carry arguments.
        if (name == "NewStart" || name == "genMap") {
            EXPECT_EQ(invoke.FirstChild().Name(), "arguments");
        } else {
            // No arguments element at all when there are none.
            EXPECT_EQ(r.text, head + "</invoke>");
        }
    }
    // A new run sends <true/>. A floor teleport sends <false/>.
    EXPECT_EQ(
        host.requests[3].text,
        "<invoke name=\"NewStart\" returntype=\"xml\"><arguments><true/></arguments></invoke>");

    // The run starts with NewStart: frame 0 before it, 1 from it on.
    EXPECT_EQ(host.requests[0].frame, 0);
    EXPECT_EQ(host.requests[2].frame, 0);
    // NewStart is the first request sent on frame 1, so the frame changes between request 2 and
    // request 3.
    EXPECT_EQ(host.requests[3].frame, 1);
    EXPECT_EQ(host.requests[6].frame, 1);
    EXPECT_EQ(movie->FrameNum(), 1);
}

// Looks at the arguments of the genMap request sent during the run start.
TEST_F(StandInMovieTest, GenMapAsksForFloorOneWithTenArguments) {
    Start();
    ASSERT_EQ(host.requests.size(), kStartRequests.size());
    // Index 5 of kStartRequests is genMap.
    const quorvane::XmlDocument doc = quorvane::XmlDocument::Parse(host.requests[5].text);
    std::vector<std::string> kinds;
    std::vector<quorvane::XmlNode> args;
    // Walks the children of <arguments>, keeping each node's element name and the node itself.
    for (const quorvane::XmlNode a : doc.Root().FirstChild().Children()) {
        kinds.push_back(a.Name());
        args.push_back(a);
    }
    const std::vector<std::string> expected = {"number", "number", "array",  "false", "number",
                                               "false",  "number", "number", "false", "number"};
    ASSERT_EQ(kinds, expected);
    EXPECT_EQ(args[1].Text(), "1");   // floor
    EXPECT_EQ(args[4].Text(), "35");  // start cell
    EXPECT_EQ(args[6].Text(), "10");  // a room target the generator can reach
    // The array argument must have at least one child.
    EXPECT_TRUE(args[2].FirstChild()) << "a miniboss pool";
}

// The host answers GetSaveName, getStartupItems and genMap. The test checks that the answers show
// up in the movie's variables.
TEST_F(StandInMovieTest, RepliesAreKept) {
    std::vector<std::string> cells(80, "0");
    cells[35] = cells[36] = cells[37] = "1";
    cells[45] = "0.75";
    cells[27] = "hide3";
    // 21 entries so FloorReply emits properties 1..20. Entries left at -1 go out as undefined.
    std::vector<int> props(21, -1);
    props[1] = props[2] = 35;
    props[3] = 3;
    props[5] = 37;  // boss
    props[7] = 27;  // secret
    props[17] = 0;
    props[19] = 36;  // treasure
    const std::string reply = FloorReply(cells, props);
    // The answer is set before Start, so the reply is in place when the movie reads it right after
    // each request.
    host.answer = [&](const std::string& request) {
        const std::string name = NameOf(request);
        if (name == "GetSaveName") movie->SetReturnValue("<string>qv</string>");
        if (name == "getStartupItems")
            movie->SetReturnValue(
                "<array><property id=\"0\"><number>5</number></property><property "
                "id=\"1\"><number>12</number>"
                "</property><property id=\"2\"><number>5</number></property></array>");
        if (name == "genMap") movie->SetReturnValue(reply);
    };
    Start();

    std::string levz;
    // Joins the 80 cells with commas, no leading comma. For example "0,0,...,1,1,1,...".
    for (int i = 0; i < 80; ++i) levz += (i ? "," : "") + cells[i];
    // Properties 1..20 follow the cells in id order, with undefined where FloorReply sent
    // <undefined/>. That makes 100 entries in total.
    levz +=
        ",35,35,3,undefined,37,undefined,27,undefined,undefined,undefined,undefined,undefined,"
        "undefined,"
        "undefined,undefined,undefined,0,undefined,36,undefined";
    // _root.levz keeps the whole reply as one comma list: cells then properties.
    EXPECT_EQ(movie->GetVariable("_root.levz"), levz);
    // bossl takes property 5, boner property 19, hide property 7 and lev property 1, matching the
    // marks on props above.
    EXPECT_EQ(movie->GetVariable("_root.bossl"), "37");
    EXPECT_EQ(movie->GetVariable("_root.boner"), "36");
    EXPECT_EQ(movie->GetVariable("_root.hide"), "27");
    // shopl reads -1, not undefined, even though its source was not sent.
    EXPECT_EQ(movie->GetVariable("_root.shopl"), "-1");
    EXPECT_EQ(movie->GetVariable("_root.lev"), "35");

    // Starting items are owned, one count per copy.
    EXPECT_EQ(movie->GetVariable("_root.ups.5"), "2");
    // getStartupItems gave 5, 12, 5. So item 5 counts 2 and item 12 counts 1 in ups above.
    EXPECT_EQ(movie->GetVariable("_root.ups.12"), "1");
    // cols keeps the owned items in the order given, duplicates included. It supports a length
    // property and indexes such as cols.1.
    EXPECT_EQ(movie->GetVariable("_root.cols"), "5,12,5");
    EXPECT_EQ(movie->GetVariable("_root.cols.length"), "3");
    EXPECT_EQ(movie->GetVariable("_root.cols.1"), "12");
}

// Every reply that is not a well-formed floor is ignored. The movie keeps its own floor, and the
// run still reaches frame 1 with all start requests sent.
TEST_F(StandInMovieTest, MalformedGenMapRepliesGiveTheBuiltInFloor) {
    Start();  // the host answers nothing
    // With no genMap answer, the fixture's run holds the built-in floor, which becomes the
    // reference.
    const std::string builtIn = movie->GetVariable("_root.levz");
    // More than 80 entries means properties follow the cells, as in the 100-entry list above.
    ASSERT_GT(SplitCommas(builtIn).size(), 80u) << "the floor tools need more than 80 entries";

    std::vector<std::string> cells79(79, "1");
    std::string deep;
    // 5000 nested array openings, never closed. The parse must fail or be refused rather than be
    // used.
    for (int i = 0; i < 5000; ++i) deep += "<array><property id=\"0\">";
    // In order: empty, not XML, unclosed, a bare number, an empty array, property 0 not an array,
    // only 79 cells, text after the closing tag, and cells nested one level too deep.
    const std::vector<std::string> replies = {
        "",
        "garbage",
        "<array>",
        "<number>1</number>",
        "<array></array>",
        "<array><property id=\"0\"><number>1</number></property></array>",
        FloorReply(cells79, std::vector<int>(21, 35)),
        FloorReply(std::vector<std::string>(80, "1"), {}) + "trailing",
        "<array><property id=\"0\"><array><property "
        "id=\"0\"><array></array></property></array></property></array>",
        deep,
    };
    // Each reply gets a fresh movie and host, so one reply's outcome cannot leak into the next.
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.substr(0, 80));
        // `h` is declared before `m`, so the movie is destroyed first at the end of each pass.
        FakeHost h;
        auto m = standin::CreateStandInMovie();
        h.player = m.get();
        // `m` is captured by reference and is already assigned when genMap arrives during Drain.
        h.answer = [&](const std::string& request) {
            if (NameOf(request) == "genMap") m->SetReturnValue(reply);
        };
        m->Attach(&h);
        m->Load("/opt/game/Data/TovikLoader.tvk", true);
        Drain();
        // A bad floor reply does not cut the start short. StartChallenge still follows genMap.
        EXPECT_EQ(h.Names(), kStartRequests);
        EXPECT_EQ(m->GetVariable("_root.levz"), builtIn);
        EXPECT_EQ(m->FrameNum(), 1);
    }
}

// A host that throws on Loaded. The error is reported once through the driver, and the remaining
// requests still go out.
TEST_F(StandInMovieTest, AnExceptionOfTheHostIsShownAndTheGameGoesOn) {
    host.answer = [](const std::string& request) {
        if (NameOf(request) == "Loaded") throw std::runtime_error("settings exploded");
    };
    Start();
    EXPECT_EQ(host.Names(), kStartRequests);
    // Exactly one box: the exception is not reported again for later requests.
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_TRUE(driver.boxes[0].text.contains("settings exploded"));
}

// Load called again while a request is being handled ends the earlier start. Load(" ", false)
// before the event loop runs cancels the queued start.
TEST_F(StandInMovieTest, ReloadOrUnloadStopsTheOldStart) {
    // Reloaded while the host handles GetSaveName: the old start ends, a new one runs whole.
    bool reloaded = false;
    // Runs inside the movie's request to the host, so Load re-enters the movie mid-start.
    host.answer = [&](const std::string& request) {
        // The flag stops the second start's own GetSaveName from reloading again, which would
        // repeat forever.
        if (NameOf(request) == "GetSaveName" && !reloaded) {
            reloaded = true;
            movie->Load("/opt/game/Data/TovikLoader.tvk", true);
        }
    };
    Start();
    std::vector<std::string> expected = {"Loaded", "GetSaveName"};
    expected.insert(expected.end(), kStartRequests.begin(), kStartRequests.end());
    // Nothing after GetSaveName from the first start, then the second start's seven in full.
    EXPECT_EQ(host.Names(), expected);

    // Unloaded before the event loop ran: nothing is sent.
    FakeHost h;
    // No player pointer is needed: the check is that no request arrives at all.
    auto m = standin::CreateStandInMovie();
    m->Attach(&h);
    m->Load("/opt/game/Data/TovikLoader.tvk", true);
    // A path of a single space with false, issued before Drain. The start queued by the first Load
    // must not run.
    m->Load(" ", false);
    Drain();
    // The frame stays 0 because NewStart was never sent.
    EXPECT_TRUE(h.requests.empty());
    EXPECT_EQ(m->FrameNum(), 0);
}

// The movie is destroyed inside its own request to the host. No later queued work may send
// anything.
TEST_F(StandInMovieTest, MovieDestroyedDuringARequestSendsNothingMore) {
    host.answer = [&](const std::string& request) {
        if (NameOf(request) == "GetSaveName") {
            // Cleared first, so any later request would record -1 instead of calling FrameNum on a
            // destroyed movie.
            host.player = nullptr;
            // Destroys the movie while its MovieRequest call to the host is still on the stack.
            movie.reset();
        }
    };
    Start();
    // A second Drain gives any work left over from the destroyed movie extra passes to show up.
    Drain();
    // The parentheses keep the braced vector's commas from splitting the macro arguments.
    EXPECT_EQ(host.Names(), (std::vector<std::string>{"Loaded", "GetSaveName"}));
}

// --- Variables ----------------------------------------------------------------------------

TEST_F(StandInMovieTest, TheVariablesTheHostReadsExistAndHoldNumbers) {
    // These are the paths the host reads. After a start with no answers, each must exist and be a
    // plain number.
    Start();
    const char* paths[] = {
        "_root.chaps",    "_root.skiner",   "_root.mhp",      "_root.ups.15",   "_root.a.player.hp",
        "_root.armor",    "_root.luck",     "_root.a.ups.32", "_root.a.ups.31", "_root.a.ups.27",
        "_root.coins",    "_root.bombs",    "_root.keys",     "_root.piller.1", "_root.piller.6",
        "_root.picers.0", "_root.picers.5", "_root.colit",    "_root.trix",     "_root.atrix",
        "_root.pilc",     "_root.firrr",    "_root.firra",    "_root.playsp",   "_root.a.doub",
        "_root.lev",      "_root.bossl",    "_root.chamb",    "_root.altch",    "_root.cols.length",
        "_root.levz.166", "_root.ups.198",
    };
    // stod must parse the value and consume every character. "3" passes, "3x" fails on used, and
    // "" throws.
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        const std::string v = movie->GetVariable(path);
        std::size_t used = 0;
        // With a throw, `used` stays 0, so a non-empty value also fails the next check.
        EXPECT_NO_THROW((void)std::stod(v, &used));
        // Rejects trailing text after the number.
        EXPECT_EQ(used, v.size());
    }
    EXPECT_EQ(movie->GetVariable("_root.chaps"), "1");
    // 199 entries, so the valid item indexes are 0..198, as _root.ups.198 above shows.
    EXPECT_EQ(SplitCommas(movie->GetVariable("_root.ups")).size(), 199u);
    EXPECT_EQ(SplitCommas(movie->GetVariable("_root.beenlev")).size(), 80u);
}

// SetVariable then GetVariable returns the same text, including empty text, commas and new paths.
// Paths that are not known and not set raise EFlashError.
TEST_F(StandInMovieTest, SetVariableStoresAndUnknownPathsFail) {
    Start();
    struct Case {
        const char* path;
        const char* value;
    };
    // _root.anything.new shows that setting also creates paths that did not exist.
    const Case cases[] = {
        {"_root.coins", "42"},      {"_root.a.player.hp", "2.5"},
        {"_root.piller.2", ""},     {"_root.ups.139", "1"},
        {"_root.a.ups.139", "1"},   {"_root.anything.new", "text, with comma"},
        {"_root._xscale", "187.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Each case is set and read straight back.
        movie->SetVariable(c.path, c.value);
        EXPECT_EQ(movie->GetVariable(c.path), c.value);
    }
    // Setting one entry by path changes the same slot in the whole ups list.
    EXPECT_EQ(SplitCommas(movie->GetVariable("_root.ups"))[139], "1");

    // Setting the whole list replaces its length too: four entries, valid indexes 0..3.
    movie->SetVariable("_root.ups", "0,1,0,2");
    EXPECT_EQ(movie->GetVariable("_root.ups.3"), "2");
    // Index 4 is past the new four-entry list.
    EXPECT_THROW(movie->GetVariable("_root.ups.4"), EFlashError);

    // In order: an unknown name, an empty path, an out-of-range index of cols, a negative index,
    // and a name differing only in case.
    for (const char* path : {"_root.nothing", "", "_root.cols.0", "_root.ups.-1", "_root.CHAPS"}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(movie->GetVariable(path), EFlashError);
    }
}

// --- Movie functions ----------------------------------------------------------------------

TEST_F(StandInMovieTest, FunctionsAnswerLikeTheGame) {
    // Each externalCallBack function is checked through the state it leaves behind.
    Start();
    // Unknown names answer <undefined/>, not an error.
    EXPECT_EQ(Call("noSuchFunction", "<number>1</number>"), "<undefined/>");
    EXPECT_EQ(Call("externalCallBackReroll"), "<undefined/>");
    // An unclosed invoke and non-XML text raise EFlashError, while an unknown name does not.
    EXPECT_THROW(movie->CallFunction("<invoke name=\"displayTextInfo\""), EFlashError);
    EXPECT_THROW(movie->CallFunction("not xml at all"), EFlashError);

    Call("externalCallBackFunction", "<number>12</number>");
    Call("externalCallBackFunction", "<number>77</number>");
    // 999 is past the 199 item slots. Neither cols nor ups changes.
    Call("externalCallBackFunction", "<number>999</number>");  // no such item
    EXPECT_EQ(movie->GetVariable("_root.ups.12"), "1");
    // Only the two valid items were added, in call order.
    EXPECT_EQ(movie->GetVariable("_root.cols"), "12,77");

    // The reply is an array. Each property's first child holds an item id.
    const quorvane::XmlDocument doc =
        quorvane::XmlDocument::Parse(Call("externalCallBackGetBallItems"));
    std::vector<std::string> ids;
    for (const quorvane::XmlNode p : doc.Root().Children()) ids.push_back(p.FirstChild().Text());
    EXPECT_EQ(ids, (std::vector<std::string>{"12", "77"}));

    // Rerolling changes what is owned, and the counts follow.
    Call("externalCallBackReroll");
    // Reroll keeps the number of owned items but changes which ones they are.
    const auto after = SplitCommas(movie->GetVariable("_root.cols"));
    ASSERT_EQ(after.size(), 2u);
    EXPECT_NE(after, (std::vector<std::string>{"12", "77"}));
    // If both rerolled items are the same, that id counts 2, otherwise 1.
    EXPECT_EQ(movie->GetVariable("_root.ups." + after[0]), after[0] == after[1] ? "2" : "1");

    // Trinkets: the second slot only once it is open.
    Call("externalCallBackTrinkets", "<number>30</number>");
    // The second trinket replaces the first while the second slot is closed.
    Call("externalCallBackTrinkets", "<number>31</number>");
    // So trix holds 31, the later of the two.
    EXPECT_EQ(movie->GetVariable("_root.trix"), "31");
    // atrix stays 0 while a.ups.139 is not set.
    EXPECT_EQ(movie->GetVariable("_root.atrix"), "0");
    // Opens the second slot. From here a new trinket goes to atrix.
    movie->SetVariable("_root.a.ups.139", "1");
    Call("externalCallBackTrinkets", "<number>40</number>");
    // 40 fills atrix once a.ups.139 is 1.
    EXPECT_EQ(movie->GetVariable("_root.atrix"), "40");
    Call("externalCallBackTrinkets", "<number>70</number>");
    // Trinket 70 goes to pilc instead of trix or atrix.
    EXPECT_EQ(movie->GetVariable("_root.pilc"), "70");

    // Pools round-trip.
    Call("externalCallBackSetPool",
         "<number>3</number><array><property id=\"0\"><number>7</number></property>"
         "<property id=\"1\"><number>8</number></property></array>");
    // The stored pool comes back in the same XML form it was set in.
    EXPECT_EQ(Call("externalCallBackGetPool", "<number>3</number>"),
              "<array><property id=\"0\"><number>7</number></property><property "
              "id=\"1\"><number>8</number>"
              "</property></array>");
    // A pool that was never set answers an empty array.
    EXPECT_EQ(Call("externalCallBackGetPool", "<number>11</number>"), "<array></array>");

    // Argument 1 asks for a damage value, and the reply is a single number element.
    const quorvane::XmlDocument damage =
        quorvane::XmlDocument::Parse(Call("externalCallBackGetDmgDo", "<number>1</number>"));
    EXPECT_EQ(damage.Root().Name(), "number");
    // Only checks that the value is positive. The exact number is not fixed here.
    EXPECT_GT(std::stod(damage.Root().Text()), 0);

    // A string and a number: the named _root variable gets the number.
    Call("externalCallBackSetGlobal", "<string>skiner</string><number>3</number>");
    EXPECT_EQ(movie->GetVariable("_root.skiner"), "3");
}

// A function runs only under its exact name; any other name is listed among the calls and
// answers nothing. In order: the cases share one movie.
TEST_F(StandInMovieTest, FunctionsRunOnlyUnderTheirExactName) {
    // One shared movie: the first case's item 12 stays owned for all later cases.
    Start();
    struct Case {
        const char* name;
        const char* reply;
        const char* cols;  // _root.cols after the call
    };
    // Only two names act. externalCallBackFunction adds item 12 once. externalCallBackGetDmgDo
    // answers 3.5 for argument 12. Every variant differing in case or suffix answers undefined and
    // leaves cols and ups.12 as they were.
    const Case cases[] = {
        {"externalCallBackFunction", "<undefined/>", "12"},
        {"ExternalCallBackFunction", "<undefined/>", "12"},
        {"externalcallbackfunction", "<undefined/>", "12"},
        {"externalCallBackFunction2", "<undefined/>", "12"},
        {"externalCallBack", "<undefined/>", "12"},
        {"externalCallBackGetDmgDo", "<number>3.5</number>", "12"},
        {"externalCallBackGetDMGDo", "<undefined/>", "12"},
        {"noSuchFunction", "<undefined/>", "12"},
    };
    // Right-hand box of the 800 x 600 picture: x 400..789, y 60..309.
    const QRect callList(400, 60, 390, 250);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Renders before each call, so only that call's change is measured.
        const QImage before = Render();
        // Argument 12 in every case, so an action on item 12 would show in cols or ups.12.
        EXPECT_EQ(Call(c.name, "<number>12</number>"), c.reply);
        EXPECT_EQ(movie->GetVariable("_root.cols"), c.cols);
        EXPECT_EQ(movie->GetVariable("_root.ups.12"), "1");
        const QImage after = Render();
        int changed = 0;
        for (int y = callList.top(); y <= callList.bottom(); ++y)
            for (int x = callList.left(); x <= callList.right(); ++x)
                if (before.pixel(x, y) != after.pixel(x, y)) ++changed;
        // More than 20 changed pixels in the box counts as a new line in the call list.
        EXPECT_GT(changed, 20) << "the call is listed";
    }
}

// The first argument picks a stat and the second gives its value.
TEST_F(StandInMovieTest, StatsCallsSetTheStatVariables) {
    Start();
    // mhp and item 15 are set first so the mhp case below has known inputs.
    movie->SetVariable("_root.mhp", "3");
    // Item 15's count of 1 enters the mhp calculation described in the case comment.
    movie->SetVariable("_root.ups.15", "1");
    struct Case {
        const char* args;
        const char* path;
        const char* value;
    };
    // Stats 1 to 6 map to armor, mhp, luck and a.ups 32, 31 and 27.
    const Case cases[] = {
        {"<number>1</number><number>1.5</number>", "_root.armor", "1.5"},
        // The host sends wanted + item 15's count - present: 5 + 1 - 3.
        {"<number>2</number><number>3</number>", "_root.mhp", "5"},
        {"<number>3</number><number>-100</number>", "_root.luck", "-100"},
        {"<number>4</number><number>-0.3</number>", "_root.a.ups.32", "-0.3"},
        {"<number>5</number><number>100</number>", "_root.a.ups.31", "100"},
        {"<number>6</number><number>0.7</number>", "_root.a.ups.27", "0.7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // Each call sets only the variable checked right after it.
        Call("externalCallBackStats", c.args);
        EXPECT_EQ(movie->GetVariable(c.path), c.value);
    }
}

// A floor teleport queues NewStart and genMap and moves chaps.
TEST_F(StandInMovieTest, FloorTeleportAsksForTheNewFloor) {
    Start();
    // Drops the start requests so only the teleport's requests are counted.
    host.requests.clear();
    // Argument 2 here leads to a genMap request for floor 3.
    Call("externalCallBackFloorTeleport", "<number>2</number>");
    // Like Load, the call only queues the requests.
    EXPECT_TRUE(host.requests.empty()) << "requests go out from the event loop";
    Drain();
    ASSERT_EQ(host.Names(), (std::vector<std::string>{"NewStart", "genMap"}));
    EXPECT_EQ(
        host.requests[0].text,
        "<invoke name=\"NewStart\" returntype=\"xml\"><arguments><false/></arguments></invoke>");
    const quorvane::XmlDocument doc = quorvane::XmlDocument::Parse(host.requests[1].text);
    // The floor: the argument after the first number.
    EXPECT_EQ(doc.Root().FirstChild().ChildAt(1).Text(), "3");
    // chaps follows the floor that was requested.
    EXPECT_EQ(movie->GetVariable("_root.chaps"), "3");
}

// --- Keys ---------------------------------------------------------------------------------

TEST_F(StandInMovieTest, ArrowKeysWalkTheFloorAndNewRoomsAskForANumber) {
    // Load without Drain: the run has not started when the key comes in.
    movie->Load("/opt/game/Data/TovikLoader.tvk", true);
    // 0x27 is the key this test uses to step east.
    movie->Key(true, 0x27);  // before the run starts: nothing
    Drain();
    // The key sent before the run started moved nothing: still in start room 35.
    EXPECT_EQ(movie->GetVariable("_root.lev"), "35");

    host.requests.clear();
    // New rooms send IRnd. The host answers 42 to each.
    host.answer = [&](const std::string& request) {
        if (NameOf(request) == "IRnd") movie->SetReturnValue("<number>42</number>");
    };
    // The built-in floor runs 35 to 38 eastward; 39 is no room.
    for (int i = 0; i < 4; ++i) movie->Key(true, 0x27);
    // The first argument false means key up, and no step is taken.
    movie->Key(false, 0x25);  // a key up moves nothing
    // Four presses give 36, 37 and 38, then the fourth is refused because 39 is no room.
    EXPECT_EQ(movie->GetVariable("_root.lev"), "38");
    // 'A' steps west, one room back.
    movie->Key(true, 'A');  // back into a room already seen
    EXPECT_EQ(movie->GetVariable("_root.lev"), "37");
    Drain();
    // Three IRnd requests for the three new rooms. The return to 37 sends none.
    ASSERT_EQ(host.requests.size(), 3u);
    for (const auto& r : host.requests)
        EXPECT_EQ(r.text,
                  "<invoke name=\"IRnd\" "
                  "returntype=\"xml\"><arguments><number>100</number><number>1</number>"
                  "</arguments></invoke>");
    // Room 36 is marked visited. Room 39, never entered, stays undefined.
    EXPECT_EQ(SplitCommas(movie->GetVariable("_root.beenlev"))[36], "1");
    EXPECT_EQ(SplitCommas(movie->GetVariable("_root.beenlev"))[39], "undefined");
}

// Key-down R restarts the run without Loaded, GetSaveName or GetApplicationPath. The character is
// reset, the startup items are given, and the player is back in room 35 on floor 1.
TEST_F(StandInMovieTest, TheRKeyStartsANewRunAsTheGameDoes) {
    Start();
    // Item 5 is owned before the restart, to check that the restart removes it.
    Call("externalCallBackFunction", "<number>5</number>");
    ASSERT_EQ(SplitCommas(movie->GetVariable("_root.ups"))[5], "1");
    // Moves away from room 35 so the restart's return to 35 can be seen.
    movie->Key(true, 0x27);  // a step east, into a room that asks for a number
    Drain();
    ASSERT_EQ(movie->GetVariable("_root.lev"), "36");
    // chaps is raised to 3 so the restart's reset to 1 is visible.
    movie->SetVariable("_root.chaps", "3");

    host.requests.clear();
    // Only getStartupItems is answered: one item, id 7.
    host.answer = [&](const std::string& request) {
        if (NameOf(request) == "getStartupItems")
            movie->SetReturnValue(
                "<array><property id=\"0\"><number>7</number></property></array>");
    };
    // Key up with R sends nothing.
    movie->Key(false, 'R');  // a key up starts nothing
    Drain();
    EXPECT_TRUE(host.requests.empty());

    // Two restarts in a row: the second must behave like the first.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        host.requests.clear();
        // Sends NewStart, getStartupItems, genMap and StartChallenge.
        movie->Key(true, 'R');
        Drain();
        EXPECT_EQ(host.Names(), (std::vector<std::string>{"NewStart", "getStartupItems", "genMap",
                                                          "StartChallenge"}));
        ASSERT_FALSE(host.requests.empty());
        EXPECT_EQ(host.requests[0].text,
                  "<invoke name=\"NewStart\" returntype=\"xml\"><arguments><true/></arguments>"
                  "</invoke>");
        // All four go out on frame 1. The frame does not drop back to 0 between runs.
        for (const auto& r : host.requests) EXPECT_EQ(r.frame, 1) << r.text;
        // A fresh character: the items of the last run are gone, the starting items given,
        // back on the first floor in the start room.
        const auto ups = SplitCommas(movie->GetVariable("_root.ups"));
        // The item owned before the restart is gone, and the startup item 7 is owned.
        EXPECT_EQ(ups[5], "0");
        EXPECT_EQ(ups[7], "1");
        EXPECT_EQ(movie->GetVariable("_root.chaps"), "1");
        EXPECT_EQ(movie->GetVariable("_root.lev"), "35");
    }
    // Restarts leave the movie on frame 1.
    EXPECT_EQ(movie->FrameNum(), 1);
}

// R pressed before the first run has started does not add a second start.
TEST_F(StandInMovieTest, BeforeTheFirstRunTheRKeyStartsNothing) {
    movie->Load("/opt/game/Data/TovikLoader.tvk", true);
    // Key down R right after Load, before the event loop has run.
    movie->Key(true, 'R');
    Drain();
    // Only one set of start requests goes out.
    EXPECT_EQ(host.Names(), kStartRequests);
}

// --- Painting -----------------------------------------------------------------------------

int CountPixels(const QImage& image, const QRect& r, const std::function<bool(QRgb)>& pred) {
    // Counts pixels matching pred inside r. Both bottom and right edges are included, so a 390 x
    // 250 QRect covers 97500 pixels.
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (pred(image.pixel(x, y))) ++n;
    return n;
}

// The regions of the paint events a widget gets.
class PaintSpy final : public QObject {
  public:
    // Returns false, so the widget still receives every paint event.
    bool eventFilter(QObject*, QEvent* event) override {
        // Adds each paint event's region, so `painted` is the union of everything repainted since
        // the filter was installed.
        if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    // Empty until the first paint event after installation.
    QRegion painted;
};

// In the control, a tick of the animation paints its own part again and nothing else: the
// rest of the picture stays, and the whole is what a full painting gives, at any scale.
TEST(StandInInTheControl, TheAnimationRepaintsItsOwnPartAndThePictureStaysWhole) {
    // Created first and kept alive for the whole test, across both controls.
    RecordingDriver driver;
    // The animation rect is given per case because the picture is scaled and placed differently at
    // each size.
    const struct {
        const char* name;
        QSize size;
        int scaleMode;
        QRect animation;  // the animation's box there, with a pixel to spare
    } cases[] = {
        {"design size", {800, 600}, 0, QRect(399, 309, 382, 272)},
        {"show all, wide", {1600, 900}, 0, QRect(799, 464, 572, 407)},
    };
    // A new control per case. Each one loads and shows the movie itself.
    for (const auto& c : cases) {
        // The control takes over the movie from CreateStandInMovie.
        flash::TShockwaveFlash control(nullptr, standin::CreateStandInMovie());
        control.resize(c.size);
        // The same scale mode in both cases. Only the widget size differs.
        control.SetScaleMode(c.scaleMode);
        control.Player().Load("/opt/game/Data/TovikLoader.tvk", true);
        control.show();
        // Grabs are only meaningful once the window is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&control)) << c.name;
        Drain();
        // Installed after the first Drain, so only paints after the start are recorded.
        PaintSpy spy;
        // From here every paint event's region goes into spy.painted.
        control.installEventFilter(&spy);
        // copy() detaches the grabbed image, so `first` cannot change under the comparisons below.
        const QImage first = control.Grab().copy();
        QImage now;
        // Polls for up to 10 seconds until a grab differs from the first, showing that the
        // animation moved.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                now = control.Grab().copy();
                return now != first;
            },
            10000))
            << c.name << ": the animation does not move";
        // Painted whole, from nothing, at the same moment, the picture is the same.
        QImage full(c.size, QImage::Format_RGB32);
        // Black before painting. Any pixel Paint skips will differ from the grab.
        full.fill(Qt::black);
        {
            QPainter p(&full);
            // Paints the whole picture straight from the player at the same moment as `now`.
            control.Player().Paint(p, full.rect());
        }
        // Union of all differing pixels, reported with the count to locate a mismatch.
        QRect differs;
        int count = 0;
        for (int y = 0; y < now.height(); ++y)
            for (int x = 0; x < now.width(); ++x)
                if (now.pixel(x, y) != full.pixel(x, y)) {
                    differs |= QRect(x, y, 1, 1);
                    ++count;
                }
        // Zero differences means the partial repaints add up to the same picture as a full paint.
        EXPECT_EQ(count, 0) << c.name << ": " << differs.x() << "," << differs.y() << " "
                            << differs.width() << " x " << differs.height();
        // Union of the pixels the animation changed between the two grabs.
        QRect changed;
        for (int y = 0; y < now.height(); ++y)
            for (int x = 0; x < now.width(); ++x)
                if (now.pixel(x, y) != first.pixel(x, y)) changed |= QRect(x, y, 1, 1);
        // Every changed pixel lies inside the animation's box.
        EXPECT_TRUE(c.animation.contains(changed)) << c.name;
        // What went to the screen is the animation's part only.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !spy.painted.isEmpty(); }, 10000)) << c.name;
        // All repainted regions also lie inside the box. Repainting more than the animation would
        // fail here.
        EXPECT_TRUE(c.animation.contains(spy.painted.boundingRect()))
            << c.name << ": " << spy.painted.boundingRect().x() << ","
            << spy.painted.boundingRect().y() << " " << spy.painted.boundingRect().width() << " x "
            << spy.painted.boundingRect().height();
    }
}

// The root clip's place and scale come from anyone (Var Debug): whatever they hold, the movie
// still paints its whole area, and a scale it cannot use leaves the game's picture as usual.
TEST_F(StandInMovieTest, AnyRootPlaceOrScaleStillPaintsTheArea) {
    // _root._x, _xscale and _yscale are set to odd values, then the picture is checked.
    Start();
    const QImage usual = Render();
    // asUsual marks the values after which the picture is unchanged.
    const struct {
        const char* x;
        const char* scale;
        bool asUsual;  // the picture is the usual one
    } cases[] = {
        {"0", "125", true},        {"abc", "abc", true},   {"0", "NaN", true},
        {"1e308", "1e308", false}, {"-1e308", "0", false}, {"0", "-50", false},
    };
    // Cases run in order on one movie. Each sets all three variables again, so none depends on the
    // previous case.
    for (const auto& c : cases) {
        movie->SetVariable("_root._x", c.x);
        movie->SetVariable("_root._xscale", c.scale);
        movie->SetVariable("_root._yscale", c.scale);
        const QImage image = Render();
        // No magenta left: the whole 800 x 600 area was painted whatever the values.
        EXPECT_EQ(
            CountPixels(image, image.rect(), [](QRgb p) { return p == QColor(Qt::magenta).rgb(); }),
            0)
            << c.x << " " << c.scale;
        // 125 and the unreadable values give the usual picture. The huge, zero and negative values
        // change it but still fill the area.
        EXPECT_EQ(image == usual, c.asUsual) << c.x << " " << c.scale;
    }
}

// Text from displayTextInfo appears where and in the colour asked. A second text at the same place
// replaces the first, and a smaller target rect confines all painting.
TEST_F(StandInMovieTest, DisplayedTextsArePaintedWhereAndHowTheGameAsks) {
    Start();
    const QImage before = Render();
    EXPECT_EQ(
        CountPixels(before, before.rect(), [](QRgb c) { return c == QColor(Qt::magenta).rgb(); }),
        0)
        << "the movie paints its whole area";

    // The run-start status line, in its own colour (0xA0FFA0), at game 30, 430 = stage 37, 537.
    Call("displayTextInfo",
         "<number>30</number><number>430</number><number>15</number><string>Seed: 42; </string>"
         "<number>10551200</number>");
    // A red text at game 450, 400 = stage 562, 500.
    Call("displayTextInfo",
         "<number>450</number><number>400</number><number>20</number><string>Quorvane 0.9</string>"
         "<number>16711680</number>");
    // Rendered after both texts.
    const QImage after = Render();
    // Box around stage 37, 537, where the status line starts.
    const QRect status(30, 530, 200, 30);
    // Box around stage 562, 500, where the red text starts.
    const QRect banner(555, 495, 240, 40);
    // Matches the 0xA0FFA0 colour with anti-aliasing allowance: green above 200, red between 120
    // and 200.
    auto greenish = [](QRgb c) { return qGreen(c) > 200 && qRed(c) > 120 && qRed(c) < 200; };
    auto red = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; };
    // Neither colour is present before the calls, so the counts after them come from the texts.
    EXPECT_EQ(CountPixels(before, status, greenish), 0);
    EXPECT_GT(CountPixels(after, status, greenish), 10);
    EXPECT_EQ(CountPixels(before, banner, red), 0);
    EXPECT_GT(CountPixels(after, banner, red), 10);

    // The same place again replaces the text.
    Call("displayTextInfo",
         "<number>450</number><number>400</number><number>20</number><string>Quorvane 0.9</string>"
         "<number>255</number>");
    // Same position with colour 255 (0x0000FF, blue): the red text is replaced, not drawn over.
    EXPECT_EQ(CountPixels(Render(), banner, red), 0);

    // A scaled-down area keeps everything inside it.
    QImage small(400, 300, QImage::Format_RGB32);
    // Magenta again, to catch any pixel painted outside the target rect.
    small.fill(Qt::magenta);
    {
        QPainter p(&small);
        // Target is 200 x 150, the top-left quarter of a 400 x 300 image.
        movie->Paint(p, QRect(0, 0, 200, 150));
    }
    // The right half, x 200..399, must keep its magenta.
    EXPECT_EQ(CountPixels(small, QRect(200, 0, 200, 300),
                          [](QRgb c) { return c != QColor(Qt::magenta).rgb(); }),
              0);
    // The bottom-left quarter, y 150..299, must keep its magenta too.
    EXPECT_EQ(CountPixels(small, QRect(0, 150, 200, 150),
                          [](QRgb c) { return c != QColor(Qt::magenta).rgb(); }),
              0);
}

// externalCallBackSetColor with 1, 0, 0 asks for a repaint and shows pure red pixels. The call
// also appears in the call list.
TEST_F(StandInMovieTest, CallsAndColourChangeThePicture) {
    Start();
    const QImage before = Render();
    // Repaint count before the call, to see that the call asks for at least one more.
    const int repaints = host.repaints;
    Call("externalCallBackSetColor", "<number>1</number><number>0</number><number>0</number>");
    // The colour call must ask the host to repaint.
    EXPECT_GT(host.repaints, repaints);
    const QImage after = Render();
    // Near-exact red, so anti-aliased edges of other shapes do not count.
    auto pureRed = [](QRgb c) { return qRed(c) > 240 && qGreen(c) < 16 && qBlue(c) < 16; };
    EXPECT_EQ(CountPixels(before, before.rect(), pureRed), 0);
    EXPECT_GT(CountPixels(after, after.rect(), pureRed), 50) << "the player's colour";
    // The call list on the right shows the new call.
    const QRect calls(400, 60, 390, 250);
    int changed = 0;
    for (int y = calls.top(); y <= calls.bottom(); ++y)
        for (int x = calls.left(); x <= calls.right(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) ++changed;
    // As in FunctionsRunOnlyUnderTheirExactName, more than 20 changed pixels in the call-list box.
    EXPECT_GT(changed, 20);
}

// --- The loader movie file ----------------------------------------------------------------

std::uint32_t U32(const QByteArray& b, int at) {
    // Little-endian 32-bit read: bytes 10 00 00 00 give 16. The top byte is widened to uint32
    // before the 24-bit shift, so values of 0x80 and above do not shift into an int's sign bit.
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
           static_cast<std::uint8_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}
// Little-endian 16-bit read: bytes 00 1E give 0x1E00 = 7680, the 30 << 8 frame rate below.
int U16(const QByteArray& b, int at) {
    // Each byte is first cast to uint8, so a negative char does not sign-extend into the result.
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8;
}

// Spaces are removed first, so "D0 30" and "D030" both give the two bytes 0xD0 0x30.
QByteArray Hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// Generates the loader file with the Python tool and checks it against the SWF layout. The marked
// byte patterns must each appear once and their variants not at all, and two runs must produce
// identical bytes.
TEST(StandInLoaderMovie, IsASmallValidSwfWithUniquePatterns) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath("TovikLoader.tvk");
    // The tool path is reached from the fixtures directory given at build time.
    const QString script = QString(QUORVANE_FIXTURES) + "/../../tools/make_standin_movie.py";
    QProcess python;
    // Runs the script with the output path as its one argument.
    python.start(QUORVANE_PYTHON, {script, out});
    ASSERT_TRUE(python.waitForFinished(-1));
    // Prints the script's standard error if it fails.
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray b = file.readAll();

    ASSERT_GT(b.size(), 30);
    // "FWS" is the uncompressed SWF signature. Byte 3 is the version.
    EXPECT_EQ(b.left(3), QByteArray("FWS"));
    // Version 10.
    EXPECT_EQ(b[3], 10);
    // Bytes 4..7 hold the file length, which must equal the real size.
    EXPECT_EQ(U32(b, 4), static_cast<std::uint32_t>(b.size()));

    // Frame rectangle: 0..16000 by 0..12000 twips.
    const int nbits = static_cast<std::uint8_t>(b[8]) >> 3;
    // The frame rectangle's bits are read most significant first, starting at byte 8.
    auto bit = [&](int i) { return (static_cast<std::uint8_t>(b[8 + i / 8]) >> (7 - i % 8)) & 1; };
    std::vector<int> fields;
    for (int f = 0; f < 4; ++f) {
        int v = 0;
        // Each field is nbits long after the 5-bit size. Field f starts at bit 5 + f * nbits.
        for (int i = 0; i < nbits; ++i) v = v << 1 | bit(5 + f * nbits + i);
        fields.push_back(v);
    }
    // The fields are xmin, xmax, ymin and ymax in twips, 20 to the pixel: 800 x 600 pixels.
    EXPECT_EQ(fields, (std::vector<int>{0, 16000, 0, 12000}));
    // Rounds the bit count up to whole bytes. For example nbits 15 gives 65 bits, which is 9
    // bytes.
    const int rectBytes = (5 + 4 * nbits + 7) / 8;
    // Frame rate and frame count follow the rectangle directly.
    int at = 8 + rectBytes;
    // 8.8 fixed point: 30 << 8 = 7680, which is 30.0.
    EXPECT_EQ(U16(b, at), 30 << 8);  // 30 frames a second, 8.8 fixed point
    EXPECT_EQ(U16(b, at + 2), 1);    // one frame
    at += 4;

    // The tags chain up to the end of the file, the last being End.
    std::vector<int> codes;
    // Each tag starts with a 16-bit header. At least 2 bytes must remain before reading one.
    while (at + 2 <= b.size()) {
        const int head = U16(b, at);
        // The low 6 bits hold the length. 0x3F means the real length follows as 32 bits.
        int length = head & 0x3F;
        at += 2;
        // Long form: 4 more bytes hold the length, checked to be present before reading.
        if (length == 0x3F) {
            ASSERT_LE(at + 4, b.size());
            length = static_cast<int>(U32(b, at));
            at += 4;
        }
        // The upper 10 bits hold the tag code.
        codes.push_back(head >> 6);
        at += length;
        ASSERT_LE(at, b.size());
        // Stops at End, code 0, after its length has been skipped.
        if (head >> 6 == 0) break;
    }
    // End must be the last bytes of the file, with nothing trailing.
    EXPECT_EQ(at, b.size());
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), 69);  // FileAttributes first, as version 8 and later require
    EXPECT_EQ(codes.back(), 0);
    // At least one tag of code 1, ShowFrame, so the single frame is shown.
    EXPECT_NE(std::find(codes.begin(), codes.end(), 1), codes.end());

    // What the sample cheat files look for: each once, and their switched-on bytes nowhere.
    const std::pair<const char*, const char*> patterns[] = {
        {"D0 30 D0 66 11 24 01 A1 61 11", "D0 30 D0 66 11 24 00 A1 61 11"},
        {"D0 66 12 24 01 A0 61 12 47", "D0 66 12 24 05 A0 61 12 47"},
        {"D0 66 13 24 01 A1 61 13", "D0 66 13 24 00 A1 61 13"},
        {"D0 66 14 24 01 A1 61 14", "D0 66 14 24 00 A1 61 14"},
        {"D0 66 15 11 06 00 00 D0 66 11 24 02", "D0 66 15 10 06 00 00 D0 66 11 24 02"},
        {"D0 25 C6 01 61 18 47", "D0 25 8A 00 61 18 47"},
        {"47 00000000 00000000 00000000 00000000 47", "47 01000000 00000000 00000000 00000000 47"},
        {"10 64616D6167654D756C7469706C696572 000000000000F03F",
         "10 64616D6167654D756C7469706C696572 0000000000000040"},
    };
    // Each pair is a search pattern and its switched-on form.
    for (const auto& [search, enabled] : patterns) {
        SCOPED_TRACE(search);
        // The search bytes occur exactly once, so a search-and-replace matches one place.
        EXPECT_EQ(b.count(Hex(search)), 1);
        // The switched-on form must be absent from the freshly generated file.
        EXPECT_EQ(b.count(Hex(enabled)), 0);
    }
    // Each name string appears exactly once in the file.
    for (const char* name :
         {"playerHealth", "coinCount", "bombCount", "keyCount", "damageMultiplier"})
        EXPECT_EQ(b.count(QByteArray(name)), 1) << name;

    // The same bytes on every run.
    QProcess again;
    // A second output in the same temporary directory, generated the same way.
    const QString out2 = dir.filePath("again.tvk");
    again.start(QUORVANE_PYTHON, {script, out2});
    ASSERT_TRUE(again.waitForFinished(-1));
    QFile file2(out2);
    ASSERT_TRUE(file2.open(QIODevice::ReadOnly));
    // The two runs must match byte for byte, so the output depends on nothing that changes between
    // runs.
    EXPECT_EQ(file2.readAll(), b);
}

}  // namespace
