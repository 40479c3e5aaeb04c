/*
 * Tests the cheat-file reader. ReadCheatFiles scans a working directory's Cheats folder for
 * entries matching the XML mask, reads each document into a name-keyed CheatMapType and a tree of
 * CheatTreeNode, and reports each failing file to a handler while the other files still load. The
 * CheatDir fixture builds a fresh temporary folder per test and collects those reports; ReadDoc
 * runs ReadCheatDocument on one in-memory document and turns a CheatFileError into a flag. Table
 * tests pin the value-text parsers, and two mutation tests feed altered fixtures through both
 * paths, checking the invariants in ExpectSound after every read. Where results depend on file
 * order, the expected text is built from CheatFileNames instead of assuming an order.
 */
#include "cheats/core/cheat_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <set>

#include "base/movie_bridge.h"
#include "tests/support/builders.h"

using namespace cheats;

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

// The fixtures folder comes from the QUORVANE_FIXTURES compile definition; Copy and FixtureText
// both read from here.
const fs::path kFixtures = fs::path(QUORVANE_FIXTURES) / "cheats";

// Returns a fixture's whole text for use as a mutation seed; Seeds checks that none came back
// empty, so a missing fixture shows up as a failure instead of as fuzzing on empty text.
std::string FixtureText(const std::string& name) {
    return test_support::ReadWholeFile(kFixtures / name);
}

// The tree as one line: a group is +Title{children}, a cheat its name.
std::string Dump(const std::vector<CheatTreeNode>& nodes) {
    std::string out;
    for (const CheatTreeNode& n : nodes) {
        if (!out.empty()) out += ',';
        // Groups recurse into their children. A cheat node that has children is marked
        // "!children!", so any string comparison fails if a cheat ever gains children. Example:
        // group Combat holding God Mode and Damage, followed by Free Shop, gives "+Combat{God
        // Mode,Damage},Free Shop".
        if (n.IsGroup)
            out += "+" + n.Text + "{" + Dump(n.Children) + "}";
        else
            out += n.Text + (n.Children.empty() ? "" : "!children!");
    }
    return out;
}

// Names come in the map's own iteration order, not in read order.
// AnUnderflowingDefaultIsZeroAndTheFileReadsOn expects "After","Tiny" from the map while the tree
// reads "Tiny,After".
std::vector<std::string> Keys(const CheatMapType& map) {
    std::vector<std::string> keys;
    for (const auto& [name, cheat] : map) keys.push_back(name);
    return keys;
}

// One handler call: the file name as reported and its reason; the handler's third, bool argument
// is not kept.
struct Failure {
    std::string file;
    std::string reason;
};

// A working directory with a Cheats folder, removed afterwards.
class CheatDir : public ::testing::Test {
  protected:
    // mkdtemp fills in the XXXXXX of tmpl's buffer in place, so tmpl then holds the created
    // directory's path. The ASSERT ends SetUp if the directory cannot be made.
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "cheatfileXXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        // Tests that need a missing Cheats folder remove it themselves.
        fs::create_directory(Cheats());
    }
    // remove_all also takes away the fifos, symlinks and subfolders that some tests create inside
    // Cheats.
    void TearDown() override { fs::remove_all(root_); }

    fs::path Cheats() const { return root_ / "Cheats"; }
    // Copies under the fixture's own name unless a new name is given. With default options
    // copy_file throws if the target already exists.
    void Copy(const std::string& fixture, const std::string& as = "") {
        fs::copy_file(kFixtures / fixture, Cheats() / (as.empty() ? fixture : as));
    }
    void Write(const std::string& name, const std::string& text) {
        // Binary mode makes bytes such as "\r\n", byte-order marks and control bytes reach the
        // file exactly as written. The temporary stream is flushed and closed at the end of the
        // statement, before any Read.
        std::ofstream(Cheats() / name, std::ios::binary) << text;
    }
    // Passes the root, not the Cheats folder, so the reader finds Cheats itself. map_, tree_ and
    // failures_ are never cleared here, so a second Read adds to them;
    // MutatedFilesAreReportedOneByOne clears them before each batch.
    void Read() {
        ReadCheatFiles(root_.string(), map_, tree_,
                       [this](const std::string& file, const std::string& reason, bool) {
                           failures_.push_back({file, reason});
                       });
    }
    // Keeps the order of the reports, which the ElementsAre checks depend on.
    std::vector<std::string> FailedFiles() const {
        std::vector<std::string> names;
        for (const Failure& f : failures_) names.push_back(f.file);
        return names;
    }

    fs::path root_;
    CheatMapType map_;
    std::vector<CheatTreeNode> tree_;
    std::vector<Failure> failures_;
};

// A missing Cheats folder is not a failure and gives nothing.
TEST_F(CheatDir, NoFolderOrNoXmlEntriesGiveNothing) {
    fs::remove_all(Cheats());
    Read();
    EXPECT_THAT(map_, IsEmpty());
    EXPECT_THAT(tree_, IsEmpty());
    EXPECT_THAT(failures_, IsEmpty());

    // None of these names match the mask: "xml" has no dot and "groups.xml.bak" ends in ".bak".
    // Because nothing matched, nothing was read, so the unparsable content produces no failure.
    fs::create_directory(Cheats());
    Write("notes.txt", "<not xml");
    Write("groups.xml.bak", "<not xml");
    Write("xml", "<not xml");
    Read();
    EXPECT_THAT(map_, IsEmpty());
    EXPECT_THAT(tree_, IsEmpty());
    EXPECT_THAT(failures_, IsEmpty());
}

// The extension matches in any ASCII case, and a dot-file is read like any other. The keys are
// those of groups.xml plus dup_a.xml.
TEST_F(CheatDir, MaskIgnoresAsciiCaseAndAttributes) {
    Copy("groups.xml", "UPPER.XML");
    Copy("dup_a.xml", ".hidden.Xml");
    Write("other.txt", "<x/>");
    EXPECT_THAT(CheatFileNames(root_.string()), UnorderedElementsAre("UPPER.XML", ".hidden.Xml"));
    Read();
    EXPECT_THAT(failures_, IsEmpty());
    EXPECT_THAT(Keys(map_),
                UnorderedElementsAre("God Mode", "Damage", "Free Shop", "Shared", "Only A"));
}

// GROUP opens a node and ENDGROUP closes it, so Free Shop, which comes after the close, lands at
// the top level. A cheat without EDIT has no edits; Found gets one null entry per DISABLED entry,
// and an edit's Value starts equal to its Default.
TEST_F(CheatDir, GroupsHoldTheCheatsBetweenGroupAndEndGroup) {
    Copy("groups.xml");
    Read();
    ASSERT_THAT(failures_, IsEmpty());
    EXPECT_EQ(Dump(tree_), "+Combat{God Mode,Damage},Free Shop");
    ASSERT_EQ(map_.count("God Mode"), 1u);
    const CHEAT& god = map_.at("God Mode");
    EXPECT_THAT(god.Search, ElementsAre(ByteString{0x8B, 0x45, 0xFC}));
    EXPECT_THAT(god.Enabled, ElementsAre(ByteString{0x90, 0x90, 0x90}));
    EXPECT_THAT(god.Disabled, ElementsAre(ByteString{0x8B, 0x45, 0xFC}));
    EXPECT_THAT(god.Found, ElementsAre(nullptr));
    EXPECT_FALSE(god.Active);
    EXPECT_THAT(god.Edits, IsEmpty());

    const CHEAT& damage = map_.at("Damage");
    ASSERT_EQ(damage.Edits.size(), 1u);
    EXPECT_EQ(damage.Edits[0].Title, "Multiplier");
    EXPECT_EQ(damage.Edits[0].Default, 2.5);
    EXPECT_EQ(damage.Edits[0].Value, 2.5);
    ASSERT_EQ(damage.Edits[0].Targets.size(), 1u);
    EXPECT_EQ(damage.Edits[0].Targets[0].Affect, 0);
    EXPECT_EQ(damage.Edits[0].Targets[0].StartAt, 2);
    EXPECT_EQ(damage.Edits[0].Targets[0].Type, 0);
}

TEST_F(CheatDir, GroupsNestCloseAndEndWithTheirFile) {
    Copy("nesting.xml");
    Write("after.xml", "<c><CHEAT><NAME>After</NAME></CHEAT></c>");
    Read();
    ASSERT_THAT(failures_, IsEmpty());
    // An ENDGROUP without open group does nothing; a GROUP element with content opens a group
    // like any other, its content unread; the groups left open end with their file whatever
    // the order of the two files.
    const std::string nesting =
        "+Outer{+Inner{Deep},Middle},+Empty{},+Wrapper{Top,+Left Open{Last}}";
    // Directory order is not fixed, so the expected tree is built for whichever file
    // CheatFileNames lists first.
    const std::vector<std::string> order = CheatFileNames(root_.string());
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(Dump(tree_), order[0] == "nesting.xml" ? nesting + ",After" : "After," + nesting);
    EXPECT_THAT(Keys(map_), UnorderedElementsAre("Deep", "Middle", "Top", "Last", "After"));
}

// The root element may have any name, and element names match in any case. The target codes follow
// the table in TypeNames: 0 DOUBLE, 5 SI32, 1 FLOAT, 6 UI8, 7 UI16.
TEST_F(CheatDir, ElementNamesIgnoreCaseAndTheRootNameIsFree) {
    Copy("case.xml");
    Read();
    ASSERT_THAT(failures_, IsEmpty());
    EXPECT_EQ(Dump(tree_), "+Mixed{lower case}");
    const CHEAT& c = map_.at("lower case");
    EXPECT_THAT(c.Search, ElementsAre(ByteString{0x0A, 0x0B}));
    EXPECT_THAT(c.Enabled, ElementsAre(ByteString{0x0C}));
    EXPECT_THAT(c.Disabled, ElementsAre(ByteString{0x0A, 0x0B}));
    ASSERT_EQ(c.Edits.size(), 1u);
    EXPECT_EQ(c.Edits[0].Default, -15.0);
    std::vector<int> types;
    for (const TARGETCT& t : c.Edits[0].Targets) types.push_back(t.Type);
    EXPECT_THAT(types, ElementsAre(0, 5, 1, 6, 7));
}

TEST_F(CheatDir, RecordRules) {
    Copy("records.xml");
    Read();
    ASSERT_THAT(failures_, IsEmpty());
    // The last NAME counts (trimmed); no NAME is the empty name; UNKNOWN's content is not read.
    EXPECT_EQ(Dump(tree_), "Second Name,,Uneven");
    EXPECT_THAT(Keys(map_), UnorderedElementsAre("Second Name", "", "Uneven"));

    const CHEAT& named = map_.at("Second Name");
    EXPECT_THAT(named.Search, ElementsAre(ByteString{0x10}));
    ASSERT_EQ(named.Edits.size(), 2u);  // the TARGET directly in CHEAT is no edit
    EXPECT_EQ(named.Edits[0].Title, "Nowhere");
    EXPECT_EQ(named.Edits[0].Value, 7.0);
    EXPECT_THAT(named.Edits[0].Targets, IsEmpty());
    // These target attributes come from the integer rules tested in Integers: hex forms and a sign
    // are allowed.
    const EDITCT& hex = named.Edits[1];
    EXPECT_EQ(hex.Default, 3.0);
    ASSERT_EQ(hex.Targets.size(), 3u);
    EXPECT_EQ(hex.Targets[0].Affect, 1);
    EXPECT_EQ(hex.Targets[0].StartAt, 16);
    EXPECT_EQ(hex.Targets[0].Type, 6);
    EXPECT_EQ(hex.Targets[1].Affect, -2);
    EXPECT_EQ(hex.Targets[1].StartAt, 31);
    EXPECT_EQ(hex.Targets[1].Type, 7);
    EXPECT_EQ(hex.Targets[2].Affect, 12);
    // 0x7FFFFFFF, the largest int32, is kept as read. A type name that is not known does not fail
    // the file; it is stored as kUnknownTargetType.
    EXPECT_EQ(hex.Targets[2].StartAt, 0x7FFFFFFF);
    EXPECT_EQ(hex.Targets[2].Type, kUnknownTargetType);

    EXPECT_THAT(map_.at("").Search, ElementsAre(ByteString{0x20}));

    // Counts that differ are kept as read; Found follows DISABLED; patterns are the shortest list.
    const CHEAT& uneven = map_.at("Uneven");
    EXPECT_EQ(uneven.Search.size(), 2u);
    EXPECT_EQ(uneven.Enabled.size(), 1u);
    EXPECT_EQ(uneven.Disabled.size(), 3u);
    EXPECT_THAT(uneven.Found, ElementsAre(nullptr, nullptr, nullptr));
    // Uneven has 2, 1 and 3 entries, so min(2, 1, 3) = 1 pattern. Named has one SEARCH entry but
    // gives 0, so at least one of its other lists is empty.
    EXPECT_EQ(PatternCount(uneven), 1u);
    EXPECT_EQ(PatternCount(named), 0u);
}

// Each SEARCH entry is parsed by the ParseHexText rules, so the entries here match cases in
// HexText. Entries that yield no bytes stay as empty entries and are not dropped.
TEST_F(CheatDir, HexTextFromFile) {
    Copy("hex.xml");
    Read();
    ASSERT_THAT(failures_, IsEmpty());
    EXPECT_THAT(
        map_.at("Hex").Search,
        ElementsAre(ByteString{0x8B, 0x45, 0xFC}, ByteString{0x8B, 0x45, 0xFC}, ByteString{0x01},
                    ByteString{0xAB}, ByteString{}, ByteString{0x89}, ByteString{},
                    ByteString{0xDE, 0xAD, 0xBE, 0xEF, 0x91}, ByteString{0x12, 0x34, 0x56}));
}

// The file's UTF-16 text arrives as UTF-8 bytes in the key, and there is exactly one key.
TEST_F(CheatDir, Utf16FileGivesUtf8Names) {
    Copy("utf16.xml");
    Read();
    ASSERT_THAT(failures_, IsEmpty());
    EXPECT_THAT(Keys(map_), ElementsAre("K\xC3\xA4se"));
    EXPECT_THAT(map_.at("K\xC3\xA4se").Search, ElementsAre(ByteString{0xC0, 0xFF, 0xEE}));
}

TEST_F(CheatDir, DeclaredSingleByteEncodingsAreHonoured) {
    Copy("latin1.xml");
    Copy("windows1252.xml");
    Read();
    ASSERT_THAT(failures_, IsEmpty());
    // Two names that differ only in their one non-ASCII byte are two cheats, each with its own
    // bytes, so ticking one node patches that cheat and not the other.
    EXPECT_THAT(Keys(map_), UnorderedElementsAre("Caf\xC3\xA9", "Caf\xC3\xA8",
                                                 "\xE2\x82\xAC Rain \xE2\x80\x93 Caf\xC3\xA9"));
    EXPECT_THAT(map_.at("Caf\xC3\xA9").Search, ElementsAre(ByteString{0xE9}));
    EXPECT_THAT(map_.at("Caf\xC3\xA8").Search, ElementsAre(ByteString{0xE8}));
    const std::string latin1 = "Caf\xC3\xA9,Caf\xC3\xA8";
    const std::string cp1252 = "\xE2\x82\xAC Rain \xE2\x80\x93 Caf\xC3\xA9";
    // Which file's names come first in the tree depends on the listing order.
    EXPECT_EQ(Dump(tree_), CheatFileNames(root_.string())[0] == "latin1.xml"
                               ? latin1 + "," + cp1252
                               : cp1252 + "," + latin1);
}

// The failed file is reported alone, and groups.xml beside it still reads in full.
TEST_F(CheatDir, BytesInvalidInTheEncodingFailTheFile) {
    // Without a declaration the text is UTF-8, and a lone E9 byte is no UTF-8.
    Copy("latin1_undeclared.xml");
    Copy("groups.xml");
    Read();
    EXPECT_THAT(FailedFiles(), ElementsAre("latin1_undeclared.xml"));
    EXPECT_THAT(failures_[0].reason, ::testing::HasSubstr("not well-formed XML"));
    EXPECT_THAT(Keys(map_), UnorderedElementsAre("God Mode", "Damage", "Free Shop"));
}

TEST_F(CheatDir, AByteOrderMarkAgainstTheDeclarationFailsTheFile) {
    // A UTF-8 mark, then a Latin-1 declaration: read by the declaration, "B\xC3\xA9" would come
    // out as "B\xC3\x83\xC2\xA9" without a word.
    Write("marked.xml",
          "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
          "<c><CHEAT><NAME>B\xC3\xA9</NAME></CHEAT></c>");
    Write("agreeing.xml",
          "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
          "<c><CHEAT><NAME>Caf\xC3\xA9</NAME></CHEAT></c>");
    Read();
    EXPECT_THAT(Keys(map_), ElementsAre("Caf\xC3\xA9"));
    // The other file's mark and declaration agree, so only marked.xml fails, and its reason names
    // the conflict.
    ASSERT_THAT(FailedFiles(), ElementsAre("marked.xml"));
    EXPECT_THAT(failures_[0].reason, ::testing::HasSubstr("byte-order mark says UTF-8"));
}

// A second root is a well-formedness failure. As with every case in CheatMalformed, nothing of the
// file reaches the map or the tree, unlike the rule faults in
// FailingFileKeepsWhatItProducedAndOthersAreRead.
TEST_F(CheatDir, SecondRootFailsTheFileInsteadOfDroppingItsCheats) {
    Copy("two_roots.xml");
    Read();
    EXPECT_THAT(FailedFiles(), ElementsAre("two_roots.xml"));
    EXPECT_THAT(map_, IsEmpty());
    EXPECT_THAT(tree_, IsEmpty());
}

// Documents that are not well-formed fail their file whole: nothing of them is stored.
struct MalformedCase {
    const char* name;
    std::string text;
};

// A parameterised form of CheatDir. Each case writes bad.xml next to an intact groups.xml.
class CheatMalformed : public CheatDir, public ::testing::WithParamInterface<MalformedCase> {};

// The tree must equal groups.xml's alone. This holds although kOne comes before the fault in every
// case, so the document is refused before any of its cheats is stored.
TEST_P(CheatMalformed, FileFailsAndKeepsNothing) {
    Write("bad.xml", GetParam().text);
    Copy("groups.xml");
    Read();
    EXPECT_THAT(FailedFiles(), ElementsAre("bad.xml"));
    EXPECT_THAT(Keys(map_), UnorderedElementsAre("God Mode", "Damage", "Free Shop"));
    EXPECT_EQ(Dump(tree_), "+Combat{God Mode,Damage},Free Shop");
}

// A valid cheat put ahead of each fault. Its absence from the map is what shows the malformed file
// left nothing behind.
const std::string kOne = "<CHEAT><NAME>One</NAME><SEARCH>01</SEARCH></CHEAT>";

// In EntityBlowUp, a is 10 characters and each later entity repeats the one before it eight times.
// &k; would therefore expand to 10·8^9 = 1,342,177,280 characters; the case requires the file to
// fail instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheatMalformed,
    ::testing::Values(
        MalformedCase{"TwoRoots", "<a>" + kOne + "</a><b>" + kOne + "</b>"},
        MalformedCase{
            "DuplicateAttribute",
            "<c>" + kOne +
                "<CHEAT><NAME>E</NAME><EDIT title='a' title='b' default='1'/></CHEAT></c>"},
        MalformedCase{"BareAmpersand", "<c>" + kOne + "<CHEAT><NAME>A & B</NAME></CHEAT></c>"},
        MalformedCase{"UndefinedEntity", "<c>" + kOne + "<CHEAT><NAME>&nbsp;</NAME></CHEAT></c>"},
        MalformedCase{"ControlCharacter", "<c>" + kOne +
                                              "<CHEAT><NAME>\x07"
                                              "bell</NAME></CHEAT></c>"},
        MalformedCase{"TextBeforeRoot", "cheats: <c>" + kOne + "</c>"},
        MalformedCase{"TextAfterRoot", "<c>" + kOne + "</c> trailing"},
        MalformedCase{"InvalidWindows1252Byte", "<?xml version='1.0' encoding='windows-1252'?><c>" +
                                                    kOne + "<CHEAT><NAME>\x81</NAME></CHEAT></c>"},
        MalformedCase{
            "EntityBlowUp",
            "<!DOCTYPE c [<!ENTITY a '0123456789'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;'>"
            "<!ENTITY d '&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;'>"
            "<!ENTITY f '&e;&e;&e;&e;&e;&e;&e;&e;'><!ENTITY g '&f;&f;&f;&f;&f;&f;&f;&f;'>"
            "<!ENTITY h '&g;&g;&g;&g;&g;&g;&g;&g;'><!ENTITY i '&h;&h;&h;&h;&h;&h;&h;&h;'>"
            "<!ENTITY j '&i;&i;&i;&i;&i;&i;&i;&i;'><!ENTITY k '&j;&j;&j;&j;&j;&j;&j;&j;'>]>"
            "<c>" +
                kOne + "<CHEAT><NAME>&k;</NAME></CHEAT></c>"}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) {
        // Each case is named after its name field, so a failure reads as, for example,
        // Cases/CheatMalformed.FileFailsAndKeepsNothing/EntityBlowUp.
        return std::string(info.param.name);
    });

// Entities declared inside the document expand in names and in hex text alike, and &amp; gives a
// plain "&".
TEST_F(CheatDir, InternalEntitiesExpand) {
    Write("entities.xml",
          "<!DOCTYPE c [<!ENTITY god 'God Mode'><!ENTITY nop '90 90'>]>"
          "<c><CHEAT><NAME>&god; &amp; more</NAME><ENABLED>&nop;</ENABLED></CHEAT></c>");
    Read();
    ASSERT_THAT(failures_, IsEmpty());
    EXPECT_THAT(Keys(map_), ElementsAre("God Mode & more"));
    EXPECT_THAT(map_.at("God Mode & more").Enabled, ElementsAre(ByteString{0x90, 0x90}));
}

// The later file's record replaces the earlier one whole, with no merging of fields. The tree
// keeps both Shared nodes, and both now name the one surviving record.
TEST_F(CheatDir, LaterDefinitionReplacesTheRecordButBothNodesStay) {
    Copy("dup_a.xml");
    Copy("dup_b.xml");
    Read();
    ASSERT_THAT(failures_, IsEmpty());
    const std::vector<std::string> order = CheatFileNames(root_.string());
    ASSERT_EQ(order.size(), 2u);
    const bool aFirst = order[0] == "dup_a.xml";
    EXPECT_EQ(Dump(tree_), aFirst ? "Shared,Only A,Shared,Only B" : "Shared,Only B,Shared,Only A");
    const CHEAT& shared = map_.at("Shared");
    // If dup_a.xml is listed first, dup_b.xml's Shared is the one kept, and the reverse.
    if (aFirst) {
        EXPECT_THAT(shared.Search, ElementsAre(ByteString{0xBB}));
        EXPECT_THAT(shared.Enabled, IsEmpty());
        EXPECT_THAT(shared.Found, IsEmpty());
        EXPECT_EQ(shared.Edits.size(), 1u);
    } else {
        EXPECT_THAT(shared.Search, ElementsAre(ByteString{0xAA}));
        EXPECT_THAT(shared.Enabled, ElementsAre(ByteString{0xAB}));
        EXPECT_THAT(shared.Found, ElementsAre(nullptr));
        EXPECT_THAT(shared.Edits, IsEmpty());
    }
}

// A fault in a cheat's values fails the file, but the group and cheats read before it stay. The
// reason must contain the rejected text "1,5", which ParseCheatNumber refuses (see Numbers).
TEST_F(CheatDir, FailingFileKeepsWhatItProducedAndOthersAreRead) {
    Copy("bad_default.xml");
    Copy("groups.xml");
    Read();
    ASSERT_THAT(FailedFiles(), ElementsAre("bad_default.xml"));
    EXPECT_THAT(failures_[0].reason, ::testing::HasSubstr("1,5"));
    EXPECT_THAT(Keys(map_), UnorderedElementsAre("One", "Two", "God Mode", "Damage", "Free Shop"));
    const std::string bad = "+Before{One,Two}";
    const std::string good = "+Combat{God Mode,Damage},Free Shop";
    EXPECT_EQ(Dump(tree_), CheatFileNames(root_.string())[0] == "groups.xml" ? good + "," + bad
                                                                             : bad + "," + good);
}

// The directory, fifo, empty file, dangling symlink and malformed file are each reported.
// UnorderedElementsAre with five names fails if any of them is reported twice.
TEST_F(CheatDir, UnreadableEntriesAreEachReportedOnce) {
    Copy("not_wellformed.xml");
    Copy("groups.xml");
    fs::create_directory(Cheats() / "folder.xml");
    ASSERT_EQ(::mkfifo((Cheats() / "pipe.xml").c_str(), 0600), 0);  // must not block the reader
    Write("empty.xml", "");
    fs::create_symlink(Cheats() / "missing", Cheats() / "dangling.xml");
    Read();
    EXPECT_THAT(FailedFiles(), UnorderedElementsAre("not_wellformed.xml", "folder.xml", "pipe.xml",
                                                    "empty.xml", "dangling.xml"));
    for (const Failure& f : failures_) EXPECT_FALSE(f.reason.empty()) << f.file;
    EXPECT_THAT(Keys(map_), UnorderedElementsAre("God Mode", "Damage", "Free Shop"));
    // No name from the malformed file is stored.
    EXPECT_EQ(map_.count("Never"), 0u);
}

TEST_F(CheatDir, WorkingDirMayEndWithASeparator) {
    Copy("groups.xml");
    // The trailing slash must not break the path to Cheats, and a null handler is accepted. The
    // count of 3 is groups.xml's cheats.
    ReadCheatFiles(root_.string() + "/", map_, tree_, nullptr);  // no handler is fine too
    EXPECT_EQ(map_.size(), 3u);
}

// ---- one document from memory ----

struct DocResult {
    // Set only when ReadCheatDocument throws CheatFileError; any other exception escapes ReadDoc
    // and fails the test. map and tree keep whatever was added before the throw.
    bool failed = false;
    CheatMapType map;
    std::vector<CheatTreeNode> tree;
};

// Each call starts from an empty map and tree, so results never mix between documents.
DocResult ReadDoc(std::string_view xml) {
    DocResult r;
    try {
        ReadCheatDocument(xml, r.map, r.tree);
    } catch (const CheatFileError&) {
        r.failed = true;
    }
    return r;
}

// A repeated name rebuilds the record from nothing. The preloaded Active, the Found pointer and
// the old Search are gone, and the first X's DISABLED does not carry over to the second. The Found
// pointer only has to be non-null; it is never dereferenced here.
TEST(CheatDocument, RepeatedNameReplacesEveryField) {
    CheatMapType map;
    std::vector<CheatTreeNode> tree;
    CHEAT old;
    old.Active = true;
    old.Found = {reinterpret_cast<std::uint8_t*>(&old)};
    old.Search = {{1}};
    map["X"] = old;
    ReadCheatDocument(
        "<c><CHEAT><NAME>X</NAME><SEARCH>02</SEARCH><DISABLED>03</DISABLED></CHEAT>"
        "<CHEAT><NAME>X</NAME><SEARCH>04</SEARCH></CHEAT></c>",
        map, tree);
    EXPECT_EQ(Dump(tree), "X,X");
    const CHEAT& x = map.at("X");
    EXPECT_FALSE(x.Active);
    EXPECT_THAT(x.Found, IsEmpty());
    EXPECT_THAT(x.Search, ElementsAre(ByteString{4}));
    EXPECT_THAT(x.Disabled, IsEmpty());
}

// Element names ignore case but cheat names do not: the map compares keys byte by byte.
TEST(CheatDocument, NamesDifferingInCaseAreTwoCheats) {
    const DocResult r =
        ReadDoc("<c><CHEAT><NAME>abc</NAME></CHEAT><CHEAT><NAME>ABC</NAME></CHEAT></c>");
    EXPECT_EQ(r.map.size(), 2u);
}

// Each failing document has one good cheat before the fault and one after it.
TEST(CheatDocument, FailuresEndTheFileAfterWhatCameBefore) {
    // G is never closed. The expected "+G{Before}" shows that a failing file keeps its open group
    // and what came before the fault, while After, which follows the fault, must never appear.
    const std::string before = "<c><GROUP title='G'/><CHEAT><NAME>Before</NAME></CHEAT>";
    const std::string after = "<CHEAT><NAME>After</NAME></CHEAT></c>";
    auto edit = [](const std::string& attrs, const std::string& targets = "") {
        return "<CHEAT><NAME>Bad</NAME><EDIT " + attrs + ">" + targets + "</EDIT></CHEAT>";
    };
    auto target = [&](const std::string& attrs) {
        return edit("title='t' default='1'", "<TARGET " + attrs + "/>");
    };
    // Faults are missing or miscased attribute names, defaults that ParseCheatNumber refuses,
    // target numbers that ParseCheatInteger refuses, and a GROUP without an exact title attribute.
    const std::string faults[] = {
        edit("Title='t' default='1'"),  // attribute names are exact
        edit("title='t'"),
        edit("default='1'"),
        edit("title='t' default=''"),
        edit("title='t' default='abc'"),
        edit("title='t' default='1e'"),
        edit("title='t' default='inf'"),
        edit("title='t' default='nan'"),
        edit("title='t' default='1e999'"),
        edit("title='t' default='0x10'"),
        target("startat='0' type='UI8'"),
        target("affect='0' type='UI8'"),
        target("affect='0' startat='0'"),
        target("affect='' startat='0' type='UI8'"),
        target("affect='0' startat='1 ' type='UI8'"),
        target("affect='1.5' startat='0' type='UI8'"),
        target("affect='0' startat='$' type='UI8'"),
        target("affect='2147483648' startat='0' type='UI8'"),
        target("Affect='0' startat='0' type='UI8'"),
        "<GROUP/>",
        "<GROUP Title='x'/>",
    };
    for (const std::string& fault : faults) {
        // Labels each failing expectation with the fault that caused it.
        SCOPED_TRACE(fault);
        const DocResult r = ReadDoc(before + fault + after);
        EXPECT_TRUE(r.failed);
        EXPECT_THAT(Keys(r.map), ElementsAre("Before"));
        EXPECT_EQ(Dump(r.tree), "+G{Before}");
    }
}

// 1e-400 is below the smallest double, so, as in Numbers, it reads as 0 and does not fail the
// file. Both Default and Value are 0.
TEST(CheatDocument, AnUnderflowingDefaultIsZeroAndTheFileReadsOn) {
    const DocResult r = ReadDoc(
        "<c><CHEAT><NAME>Tiny</NAME><EDIT title='t' default='1e-400'>"
        "<TARGET affect='0' startat='0' type='DOUBLE'/></EDIT></CHEAT>"
        "<CHEAT><NAME>After</NAME></CHEAT></c>");
    EXPECT_FALSE(r.failed);
    // The map lists by name ("After" before "Tiny"); the tree lists in read order.
    EXPECT_THAT(Keys(r.map), ElementsAre("After", "Tiny"));
    EXPECT_EQ(Dump(r.tree), "Tiny,After");
    ASSERT_EQ(r.map.at("Tiny").Edits.size(), 1u);
    EXPECT_EQ(r.map.at("Tiny").Edits[0].Default, 0.0);
    EXPECT_EQ(r.map.at("Tiny").Edits[0].Value, 0.0);
}

// None of these is a single well-formed root, so each must fail and store nothing.
TEST(CheatDocument, DocumentsThatAreNotCheatFilesFail) {
    for (const char* text : {"", "   ", "<?xml version='1.0'?>", "<a>", "<a></b>", "plain text",
                             "<a><CHEAT></a>", "\xFF\xFE<\x00"}) {
        SCOPED_TRACE(text);
        const DocResult r = ReadDoc(text);
        EXPECT_TRUE(r.failed);
        EXPECT_THAT(r.map, IsEmpty());
    }
}

TEST(CheatDocument, ExternalEntitiesAreNotLoaded) {
    // The entity cannot be loaded, so the file fails as with an undefined one.
    const DocResult r = ReadDoc(
        "<!DOCTYPE c [<!ENTITY x SYSTEM 'file:///etc/passwd'>]>"
        "<c><CHEAT><NAME>&x;</NAME></CHEAT></c>");
    // The failure leaves nothing in the map, the same as for any document that is not well-formed.
    EXPECT_TRUE(r.failed);
    EXPECT_THAT(r.map, IsEmpty());
}

// Each GROUP without ENDGROUP nests inside the one before it. Exactly kMaxGroupDepth levels still
// read; 100000 levels fail the document.
TEST(CheatDocument, GroupDepthIsBounded) {
    auto groups = [](std::size_t n) {
        std::string s = "<c>";
        for (std::size_t i = 0; i < n; ++i) s += "<GROUP title='g'/>";
        return s + "<CHEAT><NAME>in</NAME></CHEAT></c>";
    };
    const DocResult deepest = ReadDoc(groups(kMaxGroupDepth));
    EXPECT_FALSE(deepest.failed);
    EXPECT_EQ(deepest.map.size(), 1u);
    const DocResult tooDeep = ReadDoc(groups(100000));
    EXPECT_TRUE(tooDeep.failed);
    EXPECT_THAT(tooDeep.map, IsEmpty());
    // The groups up to the limit stay, as anything added before a failure does.
    std::size_t depth = 0;
    for (const std::vector<CheatTreeNode>* level = &tooDeep.tree; !level->empty();
         level = &level->front().Children)
        ++depth;
    EXPECT_EQ(depth, kMaxGroupDepth);
}

// Unknown elements nested 200 deep, in three places, do not disturb the reading. 4 MiB of 'f'
// gives one SEARCH entry of 2,097,152 bytes of 0xFF, because the empty nested elements after the
// hex add no text.
TEST(CheatDocument, DeeplyNestedElementsAndHugeHexTexts) {
    auto nested = [](std::size_t depth) {
        std::string s;
        for (std::size_t i = 0; i < depth; ++i) s += "<a>";
        for (std::size_t i = 0; i < depth; ++i) s += "</a>";
        return s;
    };
    auto document = [&](std::size_t depth, const std::string& hex) {
        return "<c>" + nested(depth) + "<CHEAT>" + nested(depth) + "<NAME>n</NAME><SEARCH>" + hex +
               nested(depth) + "</SEARCH></CHEAT></c>";
    };
    const std::string hex(4 * 1024 * 1024, 'f');
    const DocResult r = ReadDoc(document(200, hex));
    ASSERT_FALSE(r.failed);
    ASSERT_EQ(r.map.count("n"), 1u);
    ASSERT_EQ(r.map.at("n").Search.size(), 1u);
    EXPECT_EQ(r.map.at("n").Search[0].size(), hex.size() / 2);
    EXPECT_EQ(r.map.at("n").Search[0].back(), 0xFF);
    // Past the reader's depth limit the file fails instead of using up the stack.
    const DocResult deep = ReadDoc(document(200000, "ff"));
    EXPECT_TRUE(deep.failed);
    EXPECT_THAT(deep.map, IsEmpty());
}

// ---- value texts ----

TEST(CheatValues, HexText) {
    // Characters that are not hex digits are skipped, digits pair up in order, and an odd last
    // digit is dropped. "0x1F" gives the digits 0, 1 and F, so 0x01 with F dropped. "ABC" gives
    // 0xAB. The UTF-8 bytes in the multibyte case are skipped, leaving 1 and 2, so 0x12.
    const struct {
        const char* text;
        ByteString bytes;
    } cases[] = {
        {"8B 45 FC", {0x8B, 0x45, 0xFC}},
        {"8b45fc", {0x8B, 0x45, 0xFC}},
        {"0x1F", {0x01}},
        {"ABC", {0xAB}},
        {"", {}},
        {"89 4", {0x89}},
        {"zz", {}},
        {"G0g0", {0x00}},
        {"\xC3\x84"
         "1\xE2\x82\xAC"
         "2",
         {0x12}},
        {"0\n1\r\n2\t3", {0x01, 0x23}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseHexText(c.text), c.bytes) << c.text;
}

TEST(CheatValues, Integers) {
    // Leading whitespace is allowed, trailing is not. An optional sign may be followed by a $, x,
    // X, 0x or 0X hex prefix, never by a sign. Hex takes up to 32 bits and wraps as two's
    // complement: $80000000 is INT32_MIN and $FFFFFFFF is -1. Leading zeros do not count
    // ($000000000001 is 1), but $100000000 needs 33 bits and fails. Decimal must fit int32
    // exactly.
    const std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    const struct {
        const char* text;
        std::optional<std::int32_t> value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"   42", 42},
        {"\t7", 7},
        {"+42", 42},
        {"-42", -42},
        {"007", 7},
        {"$1F", 31},
        {"x1f", 31},
        {"X1F", 31},
        {"0x1F", 31},
        {"0X1f", 31},
        {" -$10", -16},
        {"+0x10", 16},
        {"2147483647", 2147483647},
        {"-2147483648", kMin},
        {"$7FFFFFFF", 2147483647},
        {"$80000000", kMin},
        {"$FFFFFFFF", -1},
        {"$000000000001", 1},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"1 ", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"$100000000", std::nullopt},
        {"12a", std::nullopt},
        {"0x1G", std::nullopt},
        {"- 1", std::nullopt},
        {"--1", std::nullopt},
        {"00x1", std::nullopt},
        {"$-1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseCheatInteger(c.text), c.value) << '"' << c.text << '"';
}

TEST(CheatValues, Numbers) {
    // Whitespace is allowed on both sides. Only '.' is a decimal point, an exponent needs digits,
    // hex and words are refused, and values that overflow fail. Values that underflow become zero
    // and keep their sign.
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"2.5", 2.5},
        {"-1.5E1", -15.0},
        {"+3", 3.0},
        {" 4 ", 4.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e-3", 0.001},
        {"1E+2", 100},
        {"0", 0.0},
        {"-0", -0.0},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"e5", std::nullopt},
        {"1e", std::nullopt},
        {"1,5", std::nullopt},
        {"1.2.3", std::nullopt},
        {"0x10", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e999", std::nullopt},
        {"1 2", std::nullopt},
        {"+-1", std::nullopt},
        // too small for a double: zero, as the host's own number reading gives
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"4.94065645841247E-324", 5e-324},
        {"2.5e-310", 2.5e-310},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseCheatNumber(c.text), c.value) << '"' << c.text << '"';
}

// A default is a number exactly where the host's number reading takes the text, and the same one.
TEST(CheatValues, NumbersFollowTheHostsRule) {
    const char* const texts[] = {
        "2.5",   "-1.5E1", "+3",     " 4 ",     "\t5\r\n", ".5",    "5.",
        "0",     "-0",     "1e-400", "-1e-400", "1e-320",  "1e308", "1.79769313486232E308",
        "1e309", "",       " ",      "-",       ".",       "e5",    "1e",
        "1,5",   "0x10",   "inf",    "NaN",     "1 2",     "+-1",   "\u00A01",
    };
    // Where the host's ParseFloat throws EConvertError, ParseCheatNumber must give nothing;
    // otherwise it must give the same value. The signbit check is needed because EXPECT_EQ counts
    // -0.0 and 0.0 as equal.
    for (const char* text : texts) {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        const std::optional<double> cheat = ParseCheatNumber(text);
        try {
            const double host = quorvane::ParseFloat(text);
            ASSERT_TRUE(cheat.has_value());
            EXPECT_EQ(*cheat, host);
            EXPECT_EQ(std::signbit(*cheat), std::signbit(host));
        } catch (const quorvane::EConvertError&) {
            EXPECT_FALSE(cheat.has_value()) << *cheat;
        }
    }
}

// The five names match in any case but otherwise exactly; anything else, including " UI8" and
// UI32, gives -1.
TEST(CheatValues, TypeNames) {
    const struct {
        const char* name;
        std::int32_t code;
    } cases[] = {
        {"DOUBLE", 0}, {"double", 0}, {"FLOAT", 1}, {"Float", 1}, {"SI32", 5},
        {"Si32", 5},   {"UI8", 6},    {"ui8", 6},   {"UI16", 7},  {"uI16", 7},
        {"", -1},      {"INT", -1},   {" UI8", -1}, {"UI32", -1}, {"DOUBLEX", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(TargetTypeCode(c.name), c.code) << c.name;
}

// ---- mutated files ----

// What must hold after any read, failed or not.
void ExpectSound(const CheatMapType& map, const std::vector<CheatTreeNode>& tree) {
    // Collects cheat node names while walking the tree with an explicit stack instead of
    // recursion. The top level is depth 1, so children of a group at kMaxGroupDepth sit at
    // kMaxGroupDepth + 1, the bound checked below.
    std::set<std::string> cheatNodes;
    std::vector<std::pair<const std::vector<CheatTreeNode>*, std::size_t>> stack{{&tree, 1}};
    while (!stack.empty()) {
        const auto [level, depth] = stack.back();
        stack.pop_back();
        ASSERT_LE(depth, kMaxGroupDepth + 1);
        for (const CheatTreeNode& n : *level) {
            if (n.IsGroup) {
                stack.push_back({&n.Children, depth + 1});
            } else {
                ASSERT_TRUE(n.Children.empty());
                cheatNodes.insert(n.Text);
            }
        }
    }
    // Each record needs exactly one name among the cheat nodes, and the loop at the end checks the
    // reverse, so map and tree name the same set. A freshly read cheat is inactive, has one null
    // Found per Disabled entry, finite defaults with Value equal to Default, and only known target
    // codes.
    for (const auto& [name, cheat] : map) {
        ASSERT_EQ(cheatNodes.count(name), 1u) << "record without node: " << name;
        ASSERT_EQ(cheat.Found.size(), cheat.Disabled.size());
        for (const auto* f : cheat.Found) ASSERT_EQ(f, nullptr);
        ASSERT_FALSE(cheat.Active);
        for (const EDITCT& e : cheat.Edits) {
            ASSERT_TRUE(std::isfinite(e.Default));
            ASSERT_EQ(e.Value, e.Default);
            for (const TARGETCT& t : e.Targets)
                ASSERT_THAT(t.Type, ::testing::AnyOf(0, 1, 5, 6, 7, kUnknownTargetType));
        }
    }
    for (const std::string& name : cheatNodes) ASSERT_EQ(map.count(name), 1u) << name;
}

// Pick is public because the tests also draw seed indexes from it. That shares one generator, so a
// single seed reproduces every choice in a run.
class Mutator {
  public:
    explicit Mutator(unsigned seed) : rng_(seed) {}

    std::string Mutate(std::string s) {
        // Each text gets one to three mutation rounds.
        const int rounds = 1 + Pick(3);
        for (int r = 0; r < rounds; ++r) {
            switch (Pick(6)) {
                case 0:  // byte flip
                    // Flips a single bit of one byte.
                    if (!s.empty()) s[Pick(s.size())] ^= static_cast<char>(1 << Pick(8));
                    break;
                case 1:  // random byte
                    if (!s.empty()) s[Pick(s.size())] = static_cast<char>(Pick(256));
                    break;
                case 2:  // truncation
                    // Truncates to anywhere from zero bytes up to the full length.
                    s.resize(Pick(s.size() + 1));
                    break;
                // Copies from one '<' through the '>' after another '<' and inserts the copy at a
                // third '<'. The copy may span several elements or cut through one.
                case 3:  // duplicate an element (or any tag-to-tag range) elsewhere
                {
                    const std::vector<std::size_t> tags = Tags(s);
                    if (tags.size() < 2) break;
                    std::size_t a = tags[Pick(tags.size())], b = tags[Pick(tags.size())];
                    if (a > b) std::swap(a, b);
                    const std::size_t end = s.find('>', b);
                    if (end == std::string::npos) break;
                    const std::string piece = s.substr(a, end + 1 - a);
                    s.insert(tags[Pick(tags.size())], piece);
                    break;
                }
                case 4:  // drop a range
                    if (!s.empty()) {
                        const std::size_t at = Pick(s.size());
                        // Pick(16) removes 0 to 15 bytes; 0 removes nothing.
                        s.erase(at, Pick(16));
                    }
                    break;
                case 5:  // insert a known element
                {
                    // Several pieces are half elements (an open or a close tag alone), so
                    // inserting one usually breaks the document's structure.
                    static const char* const kPieces[] = {
                        "<GROUP title='m'/>",
                        "<ENDGROUP/>",
                        "<GROUP/>",
                        "<CHEAT>",
                        "</CHEAT>",
                        "<NAME>m</NAME>",
                        "<EDIT title='e' default='1'>",
                        "</EDIT>",
                        "<TARGET affect='0' startat='0' type='UI8'/>",
                        "<DISABLED>01</DISABLED>"};
                    const std::vector<std::size_t> tags = Tags(s);
                    // Inserts at a '<', so a piece lands between tags. A text with no '<' gets it
                    // at the front.
                    const std::size_t at = tags.empty() ? 0 : tags[Pick(tags.size())];
                    s.insert(at, kPieces[Pick(std::size(kPieces))]);
                    break;
                }
            }
        }
        return s;
    }
    std::size_t Pick(std::size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }

  private:
    // Offsets of every '<', including those inside text or comments.
    static std::vector<std::size_t> Tags(const std::string& s) {
        std::vector<std::size_t> tags;
        for (std::size_t i = s.find('<'); i != std::string::npos; i = s.find('<', i + 1))
            tags.push_back(i);
        return tags;
    }
    std::mt19937 rng_;
};

std::vector<std::string> Seeds() {
    std::vector<std::string> seeds;
    // The seeds include a file that fails on a rule (bad_default.xml) and a UTF-16 one, so mutants
    // start from both failing and non-default encodings.
    for (const char* name : {"groups.xml", "nesting.xml", "case.xml", "records.xml", "hex.xml",
                             "bad_default.xml", "dup_a.xml", "utf16.xml"})
        seeds.push_back(FixtureText(name));
    for (const std::string& s : seeds) EXPECT_FALSE(s.empty());
    return seeds;
}

TEST(CheatFileMutations, MutatedDocumentsNeverBreakTheReader) {
    const std::vector<std::string> seeds = Seeds();
    // The fixed seed makes each run mutate identically, so a reported mutant can be reproduced.
    Mutator m(20240601);
    int failed = 0, read = 0;
    for (int i = 0; i < 5000; ++i) {
        const std::string text = m.Mutate(seeds[m.Pick(seeds.size())]);
        const DocResult r = ReadDoc(text);
        (r.failed ? failed : read)++;
        ExpectSound(r.map, r.tree);
        // An ASSERT inside ExpectSound only leaves ExpectSound, so this check is what stops the
        // loop and prints the offending text.
        if (::testing::Test::HasFatalFailure()) {
            ADD_FAILURE() << "mutation " << i << ":\n" << text;
            return;
        }
    }
    // The mix exercises both outcomes (the strict reader rejects most mutations).
    EXPECT_GT(failed, 500);
    EXPECT_GT(read, 250);
}

// A file's outcome must not depend on its neighbours. For each of ten batches of 40 files, the
// expected failures are predicted by reading each text alone with ReadDoc, and the folder read
// must report exactly those names.
TEST_F(CheatDir, MutatedFilesAreReportedOneByOne) {
    const std::vector<std::string> seeds = Seeds();
    Mutator m(77);
    for (int batch = 0; batch < 10; ++batch) {
        fs::remove_all(Cheats());
        fs::create_directory(Cheats());
        // Read adds to these, so they are reset for each batch.
        map_.clear();
        tree_.clear();
        failures_.clear();
        std::set<std::string> expectedFailures;
        for (int f = 0; f < 40; ++f) {
            std::string name = "m";  // built in steps: gcc 12 -O2 warns falsely on "m" + ...
            name += std::to_string(f);
            name += ".xml";
            const std::string text = m.Mutate(seeds[m.Pick(seeds.size())]);
            Write(name, text);
            if (ReadDoc(text).failed) expectedFailures.insert(name);
        }
        Read();
        const std::vector<std::string> failed = FailedFiles();
        EXPECT_EQ(std::set<std::string>(failed.begin(), failed.end()), expectedFailures);
        // Comparing sets hides a name reported twice, so the sizes are compared as well.
        EXPECT_EQ(failed.size(), expectedFailures.size()) << "a file was reported twice";
        ExpectSound(map_, tree_);
    }
}

}  // namespace
