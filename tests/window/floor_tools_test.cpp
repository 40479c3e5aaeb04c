// The floor tools through the main window with a scripted movie: the room map drawn into its
// buffers, "Teleport to Room", "Go to Floor", the floor editor, the boss list and layout files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <fstream>
#include <functional>

#include "floors/boss_list.h"
#include "floors/core/floor_layout_file.h"
#include "floors/floor_editor.h"
#include "floors/teleport_dialogs.h"
#include "platform/vcl/dialog_steps.h"
#include "platform/vcl/list_view.h"
#include "platform/vcl/radio_group.h"
#include "platform/vcl/up_down.h"
#include "support/main_window_fixture.h"

namespace {

using floors::Role;
using floors::RoleCell;

// The external callback that the editor's Apply sends with the whole floor. Tests pass it to
// CallsTo to pick that call out of everything the player recorded.
constexpr const char* kSetFloor = "externalCallBackSetFloorLayout";
// The exact invoke text expected after a successful Apply: a teleport to 35, the value SetUp gives
// _root.lev, so applying the floor puts the player back in the current room.
const std::string kTeleport35 =
    "<invoke name=\"externalCallBackRoomTeleport\" "
    "returntype=\"xml\"><arguments><number>35</number></arguments></invoke>";

// The floor the movie shows in these tests: a row of rooms from 32 to 38 with the start at 35,
// a shop up at 15 and a secret room at 26; the player has been in 35 and 36.
std::vector<std::string> Cells() {
    // One entry per grid cell, indices 0 to 79. The value "0" marks an empty cell and "1" a plain
    // room.
    std::vector<std::string> cells(80, "0");
    // These cells are set as plain rooms. 15 also carries the shop role and 32 the role named by
    // _root.boner, both set in SetUp; 26 is set separately below.
    for (int c : {32, 33, 34, 35, 36, 37, 15, 25}) cells[c] = "1";
    // Non-numeric values such as "b1-0" and "hide1" go out in the floor call as <string>. The
    // numeric "0" and "1" go out as <number>, so the tests can tell how each value was typed.
    cells[38] = "b1-0";
    cells[26] = "hide1";
    return cells;
}

// Comma-joins without a trailing separator, so {"a","b"} becomes "a,b" and an empty vector becomes
// an empty string. This matches the form in which the player returns array variables.
std::string Join(const std::vector<std::string>& v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + v[i];
    return out;
}

// Runs the floor commands against the fixture's main window and scripted player, answering each
// modal dialog through handlers queued with Answer.
class FloorToolsTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // levz gets 100 entries, the 80 cells plus 20 extras. With more than 80 entries an "0"
        // cell draws as background and cannot be teleported to. Tests that set levz to the bare 80
        // cells see every cell treated as a room instead.
        std::vector<std::string> levz = Cells();
        for (int k = 0; k < 20; ++k) levz.push_back("undefined");  // the movie's extra entries
        // Visited marks use the same 80-cell layout. Only "1" counts, so cells 35 and 36 are
        // visited and every other cell is not.
        std::vector<std::string> been(80, "undefined");
        been[35] = been[36] = "1";
        // The values every floor command reads. levz.166 and levz.169 are what the editor shows in
        // LabeledEdit2 and LabeledEdit3, and 166 and 169 are also the rooms the teleport dialog's
        // two buttons jump to. bosss and bosss2 fill LabeledEdit4 and LabeledEdit5. chamb -1
        // leaves its role without a cell.
        player->variables = {
            {"_root.levz", Join(levz)}, {"_root.beenlev", Join(been)}, {"_root.lev", "35"},
            {"_root.bossl", "38"},      {"_root.shopl", "15"},         {"_root.hide", "26"},
            {"_root.boner", "32"},      {"_root.chamb", "-1"},         {"_root.altch", "0"},
            {"_root.levz.166", "stan"}, {"_root.levz.169", "e1"},      {"_root.altsat", "0"},
            {"_root.double", "0"},      {"_root.altchap", "0"},        {"_root.altboss", "0"},
            {"_root.altboss2", "0"},    {"_root.bosss", "1"},          {"_root.bosss2", "0"},
            {"_root.chaps", "1"},
        };
        // Any path missing from the map reads as "undefined", not as a failure. This is how roles
        // such as _root.minb start unset unless a test adds them.
        player->unknownVariable = "undefined";  // the roles the movie has not set
    }
    // Form22 is the boss list that the editor's Button1 shows. It survives between showings, and
    // one test reaches into it after the list has closed. It is freed here, before the base
    // fixture tears down. Deleting a null pointer does nothing, so tests that never open the list
    // are unaffected.
    void TearDown() override {
        delete Form22;
        MainWindowTest::TearDown();
    }

    // Queues a handler on the driver for the next modal dialog. The handler's return value becomes
    // that dialog's modal result. A test queues one handler per dialog it expects, in the order
    // the dialogs open, and may queue more from inside a handler for nested dialogs.
    template <typename D>
    void Answer(std::function<int(D&)> f) {
        // A dialog of the wrong type fails the test and is answered with mrCancel, so the command
        // under test stops without sending anything.
        driver.dialogHandlers.push_back([f](QDialog& d) {
            D* dialog = dynamic_cast<D*>(&d);
            EXPECT_NE(dialog, nullptr) << "unexpected dialog " << d.objectName().toStdString();
            return dialog ? f(*dialog) : int(vcl::mrCancel);
        });
    }

    // A click on a cell of the map: the pointer moves there, then the click.
    template <typename D>
    static void ClickCell(D& d, int cell, int dx = 5, int dy = 5) {
        // The move comes first so the paint box records which tile is under the pointer, and the
        // click then acts on that tile. Offsets are measured from the tile's top-left corner. A
        // tile is 30 by 14 pixels, so the default (5, 5) lands well inside it and (29, 13) hits
        // its last pixel.
        const QPoint at = floors::TileCorner(cell);
        d.PaintBox1->PaintBox1MouseMove(d.PaintBox1, at.x() + dx, at.y() + dy);
        d.PaintBox1Click(d.PaintBox1);
    }

    // The floor editor opened from the menu, edited by `edit`, then applied (or not).
    std::string ApplyEditor(const std::function<void(TForm21&)>& edit) {
        Answer<TForm21>([edit](TForm21& d) {
            // The driver runs the modal loop without a real showing, so FormShow is called by hand
            // before edit can touch MiniBossCheck.
            d.FormShow(&d);  // the first showing makes the mini-boss box
            edit(d);
            return int(vcl::mrOk);
        });
        form->FloorEditor1->Click();
        const auto calls = player->CallsTo(kSetFloor);
        EXPECT_EQ(calls.size(), 1u) << driver.boxes.size();
        return calls.empty() ? std::string() : calls[0];
    }

    // Returns the inner XML of one property: array 0 holds the 80 room values and array 1 the
    // special fields. Adding 8 skips the eight characters of "</array>", so the search starts at
    // the second <array>. The closing quote in the pattern keeps id 2 from matching id 21.
    // Example: <property id="2"><number>38</number></property> yields <number>38</number>.
    static std::string Property(const std::string& call, int array, int id) {
        std::size_t at = call.find("<arguments>");
        if (array == 1) at = call.find("</array><array>", at) + 8;
        const std::string open = "<property id=\"" + std::to_string(id) + "\">";
        const std::size_t p = call.find(open, at);
        if (p == std::string::npos) return "(missing)";
        const std::size_t from = p + open.size();
        return call.substr(from, call.find("</property>", from) - from);
    }
    // Room reads cell values from the first array; Special reads the numbered special fields from
    // the second.
    static std::string Room(const std::string& call, int cell) { return Property(call, 0, cell); }
    static std::string Special(const std::string& call, int id) { return Property(call, 1, id); }
};

// --- the room map ---

QRgb At(const QImage& image, int cell, int dx, int dy) {
    // Masks off the alpha byte so pixels compare directly with the 24-bit colour constants. The
    // offsets are taken from the tile's top-left corner.
    const QPoint c = floors::TileCorner(cell);
    return image.pixel(c.x() + dx, c.y() + dy) & 0xFFFFFF;
}

// Scans the tile's inside, x 2 to 27 and y 2 to 11 (26 by 10 pixels), clear of the outline strips.
// A plain tile therefore gives 0 here, and any icon raises the count.
int PixelsUnlike(const QImage& image, int cell, QRgb colour) {
    const QPoint c = floors::TileCorner(cell);
    int n = 0;
    for (int y = 2; y < 12; ++y)
        for (int x = 2; x < 28; ++x)
            if ((image.pixel(c.x() + x, c.y() + y) & 0xFFFFFF) != colour) ++n;
    return n;
}

// Tiles are 30 by 14 pixels and the buffer is 300 by 112, which gives 10 columns by 8 rows, the 80
// cells.
TEST_F(FloorToolsTest, TheMapShowsEachCellInItsColourWithAnOutlineAndIcons) {
    TForm11 d(form.get());
    d.ReadSnapshot(*form->ShockwaveFlash1, form->imgListRoomIcons);
    d.PaintBox1->UpdateBuffers();
    ASSERT_TRUE(d.PaintBox1->MapFrontBuffer);
    const QImage& map = *d.PaintBox1->MapFrontBuffer;
    EXPECT_EQ(map.size(), QSize(300, 112));
    EXPECT_EQ(map.format(), QImage::Format_RGB888);

    // Cell 35 is _root.lev, cell 36 is visited, cell 37 is a plain unvisited room, and cell 0
    // holds "0" with more than 80 entries, so it draws as background.
    EXPECT_EQ(At(map, 35, 2, 2), floors::kCurrentRoomColour);
    EXPECT_EQ(At(map, 36, 2, 2), floors::kVisitedRoomColour);
    EXPECT_EQ(At(map, 37, 2, 2), floors::kRoomColour);
    EXPECT_EQ(At(map, 0, 2, 2), floors::kBackgroundColour);
    // A black frame from (x, y) to (x + 28, y + 12), then a strip of the tile's own colour.
    EXPECT_EQ(At(map, 37, 0, 0), 0x000000u);
    EXPECT_EQ(At(map, 37, 28, 6), 0x000000u);
    EXPECT_EQ(At(map, 37, 6, 12), 0x000000u);
    EXPECT_EQ(At(map, 37, 29, 6), floors::kRoomColour);
    EXPECT_EQ(At(map, 37, 6, 13), floors::kRoomColour);
    EXPECT_EQ(At(map, 37, 27, 11), floors::kRoomColour);
    // Icons on the special rooms, none on plain ones.
    EXPECT_EQ(PixelsUnlike(map, 37, floors::kRoomColour), 0);
    // 38, 15, 26 and 32 are the cells named by _root.bossl, shopl, hide and boner. Each draws an
    // icon covering more than 10 inner pixels.
    for (int cell : {38, 15, 26, 32}) EXPECT_GT(PixelsUnlike(map, cell, floors::kRoomColour), 10);
    // Different roles, different icons.
    EXPECT_NE(map.copy(QRect(floors::TileCorner(38), QSize(30, 14))),
              map.copy(QRect(floors::TileCorner(15), QSize(30, 14))));
    // The widget's painted image must equal the front buffer, so painting only copies the buffer
    // and adds nothing of its own.
    EXPECT_EQ(d.PaintBox1->grab().toImage().convertToFormat(QImage::Format_RGB888), map)
        << "the screen shows the front buffer";
}

// Cell 5 holds "0" yet is the current room, and it still draws in the current-room colour. Cell 6
// is marked visited but holds "0", and it stays background: a visit mark alone makes no room.
TEST_F(FloorToolsTest, TheCurrentRoomIsWhiteEvenWithoutARoomAndAVisitedEmptyCellIsBackground) {
    player->variables["_root.lev"] = "5";
    std::vector<std::string> been(80, "undefined");
    been[6] = "1";
    player->variables["_root.beenlev"] = Join(been);
    TForm11 d(form.get());
    d.ReadSnapshot(*form->ShockwaveFlash1, form->imgListRoomIcons);
    d.PaintBox1->UpdateBuffers();
    EXPECT_EQ(At(*d.PaintBox1->MapFrontBuffer, 5, 2, 2), floors::kCurrentRoomColour);
    EXPECT_EQ(At(*d.PaintBox1->MapFrontBuffer, 6, 2, 2), floors::kBackgroundColour);
}

// minb is set to a room that already has an icon; gamb and cus name cells 80 and -5, which lie
// outside 0 to 79. The back buffers are compared so that the selection and hover marks play no
// part.
TEST_F(FloorToolsTest, AMiniBossMarkGoesOverTheRoomsIconAndRolesOutsideTheGridDrawNothing) {
    player->variables["_root.minb"] = "38";
    player->variables["_root.gamb"] = "80";
    player->variables["_root.cus"] = "-5";
    TForm11 d(form.get());
    d.ReadSnapshot(*form->ShockwaveFlash1, form->imgListRoomIcons);
    d.PaintBox1->UpdateBuffers();
    const QImage with = *d.PaintBox1->MapBackBuffer;
    player->variables.erase("_root.minb");
    TForm11 plain(form.get());
    plain.ReadSnapshot(*form->ShockwaveFlash1, form->imgListRoomIcons);
    plain.PaintBox1->UpdateBuffers();
    const QImage without = *plain.PaintBox1->MapBackBuffer;
    const QRect tile(floors::TileCorner(38), QSize(30, 14));
    EXPECT_NE(with.copy(tile), without.copy(tile));
    // Everything else is the same: 80 and -5 are no cells.
    QImage a = with, b = without;
    // The temporary QPainter ends at the close of the statement, which finishes the fill before
    // the images are compared.
    QPainter(&a).fillRect(tile, Qt::black);
    QPainter(&b).fillRect(tile, Qt::black);
    EXPECT_EQ(a, b);
}

TEST_F(FloorToolsTest, SelectionAndHoverMarksGoOnTheFrontBufferOnly) {
    TForm11 d(form.get());
    d.ReadSnapshot(*form->ShockwaveFlash1, form->imgListRoomIcons);
    d.SelectedRoom = 37;
    // The pointer lands at (12, 7) inside tile 44, a plain cell, so the hover brackets there are
    // easy to tell from the background.
    d.PaintBox1->PaintBox1MouseMove(d.PaintBox1, floors::TileCorner(44).x() + 12,
                                    floors::TileCorner(44).y() + 7);
    d.PaintBox1->UpdateBuffers();
    const QImage& front = *d.PaintBox1->MapFrontBuffer;
    const QImage& back = *d.PaintBox1->MapBackBuffer;
    // The red frame over the tile's edge; the inside keeps the room's colour.
    const QRgb red = At(front, 37, 0, 0);
    EXPECT_GT(qRed(red), 200);
    EXPECT_LT(qGreen(red), 60);
    // (29, 13) is the tile's bottom-right pixel, so the red frame covers the outer strip as well
    // as the black outline.
    EXPECT_EQ(At(front, 37, 29, 13), red);
    EXPECT_EQ(At(front, 37, 10, 6), floors::kRoomColour);
    EXPECT_EQ(At(back, 37, 0, 0), 0x000000u) << "the base map has no marks";
    // Green corner brackets on the tile under the pointer.
    const QRgb green = At(front, 44, 0, 0);
    EXPECT_GT(qGreen(green), 200);
    EXPECT_LT(qRed(green), 100);
    // (15, 0) sits in the middle of the top edge; matching the back buffer there shows the
    // brackets stop short of it.
    EXPECT_EQ(At(front, 44, 15, 0), At(back, 44, 15, 0)) << "brackets only at the corners";

    // Leaving the map repaints nothing: the mark stays until the next paint.
    d.PaintBox1->PaintBox1MouseLeave(d.PaintBox1);
    EXPECT_FALSE(d.PaintBox1->HoverActive);
    EXPECT_EQ(At(*d.PaintBox1->MapFrontBuffer, 44, 0, 0), green);
    d.PaintBox1->UpdateBuffers();
    // With HoverActive false, the next UpdateBuffers copies the back buffer without the brackets.
    EXPECT_EQ(At(*d.PaintBox1->MapFrontBuffer, 44, 0, 0), At(back, 44, 0, 0));
    // A selection outside the grid marks nothing.
    d.SelectedRoom = 166;
    d.PaintBox1->UpdateBuffers();
    EXPECT_EQ(*d.PaintBox1->MapFrontBuffer, back);
}

TEST_F(FloorToolsTest, WithEightyEntriesOrFewerEveryCellPaintsAsARoom) {
    // Exactly 80 entries, none beyond the grid: in this mode "0" cells paint in the room colour.
    // Cell 35 still wins with the current-room colour.
    player->variables["_root.levz"] = Join(Cells());
    TForm11 d(form.get());
    d.ReadSnapshot(*form->ShockwaveFlash1, form->imgListRoomIcons);
    d.PaintBox1->UpdateBuffers();
    EXPECT_EQ(At(*d.PaintBox1->MapFrontBuffer, 0, 2, 2), floors::kRoomColour);
    EXPECT_EQ(At(*d.PaintBox1->MapFrontBuffer, 35, 2, 2), floors::kCurrentRoomColour);
}

// --- Teleport to Room ---

TEST_F(FloorToolsTest, ClickingARoomTeleportsAtOnceAnEmptyCellOnlyMovesTheSelection) {
    // A click on an empty cell moves the selection but leaves the result at 0, so the dialog stays
    // open. A click on a room closes it, and the handler passes that result on as the modal
    // result.
    Answer<TForm11>([](TForm11& d) {
        EXPECT_EQ(d.windowTitle(), "Teleport To...");
        ClickCell(d, 0);
        EXPECT_EQ(d.result(), 0) << "an empty cell leaves the dialog open";
        EXPECT_EQ(d.SelectedRoom, 0);
        ClickCell(d, 37, 29, 13);
        return d.result();
    });
    // The menu item reads the floor, shows the dialog, and sends a teleport only for the cell that
    // was chosen.
    form->eleporttoRoom1->Click();
    EXPECT_EQ(player->CallsTo("externalCallBackRoomTeleport"),
              std::vector<std::string>{
                  "<invoke name=\"externalCallBackRoomTeleport\" "
                  "returntype=\"xml\"><arguments><number>37</number></arguments></invoke>"});
}

TEST_F(FloorToolsTest, TheTwoButtonsTeleportOutsideTheGrid) {
    // Button1 sends 166 and Button2 sends 169, the two rooms whose values lie past the 80 grid
    // cells.
    for (auto [button, room] : {std::pair{1, 166}, std::pair{2, 169}}) {
        player->calls.clear();
        // The init-capture copies the structured binding: a plain capture of one is not allowed
        // before C++20.
        Answer<TForm11>([button = button](TForm11& d) {
            (button == 1 ? d.Button1 : d.Button2)->click();
            return d.result();
        });
        form->eleporttoRoom1->Click();
        EXPECT_EQ(player->CallsTo("externalCallBackRoomTeleport"),
                  std::vector<std::string>{floors::RoomTeleportCall(room)});
    }
}

TEST_F(FloorToolsTest, WithoutRoomValuesEveryCellTeleports) {
    // With only 80 entries, cell 0 counts as a room, so a click on it closes the dialog and
    // teleports there.
    player->variables["_root.levz"] = Join(Cells());
    Answer<TForm11>([](TForm11& d) {
        ClickCell(d, 0);
        return d.result();
    });
    form->eleporttoRoom1->Click();
    EXPECT_EQ(player->CallsTo("externalCallBackRoomTeleport"),
              std::vector<std::string>{floors::RoomTeleportCall(0)});
}

TEST_F(FloorToolsTest, CancelOrAnEmptyCellChoiceSendsNothing) {
    Answer<TForm11>([](TForm11& d) {
        ClickCell(d, 0);
        return int(vcl::mrCancel);
    });
    form->eleporttoRoom1->Click();
    // The dialog's result is overridden to mrOk while the selection sits on an empty cell. The
    // command still sends nothing, because it checks the cell and not only the result.
    Answer<TForm11>([](TForm11& d) {
        ClickCell(d, 0);
        return int(vcl::mrOk);  // OK with an empty cell chosen is no valid choice
    });
    form->eleporttoRoom1->Click();
    EXPECT_TRUE(player->CallsTo("externalCallBackRoomTeleport").empty());
}

TEST_F(FloorToolsTest, TheFloorCommandsDoNothingAwayFromFrameOne) {
    // Every floor command first checks the player's frame. On any frame but 1 it returns before
    // reading variables, showing a dialog or raising a message.
    player->frame = 2;
    player->reads.clear();
    form->eleporttoRoom1->Click();
    form->eleporttoFloor1->Click();
    form->FloorEditor1->Click();
    EXPECT_TRUE(driver.dialogs.empty());
    EXPECT_TRUE(player->reads.empty());
    EXPECT_TRUE(player->calls.empty());
    EXPECT_TRUE(driver.boxes.empty());
}

TEST_F(FloorToolsTest, AFailedReadStopsTheCommandWithAMessageBeforeTheDialog) {
    struct Case {
        const char* path;
        const char* value;  // null: the read fails
    };
    // Each case breaks one read: a null value makes the read itself fail, while "" for lev and "x"
    // for chaps read successfully but are no numbers. All three commands must raise a message
    // before any dialog opens.
    for (const Case c :
         {Case{"_root.levz", nullptr}, Case{"_root.beenlev", nullptr}, Case{"_root.lev", ""},
          Case{"_root.levz.166", nullptr}, Case{"_root.chaps", "x"}}) {
        SCOPED_TRACE(c.path);
        // The variables are restored after each case so one broken read does not leak into the
        // next.
        const auto saved = player->variables;
        if (c.value)
            player->variables[c.path] = c.value;
        else
            player->failingVariables.insert(c.path);
        driver.boxes.clear();
        driver.dialogs.clear();
        form->eleporttoRoom1->Click();
        form->eleporttoFloor1->Click();
        form->FloorEditor1->Click();
        EXPECT_FALSE(driver.boxes.empty());
        // Every message box carries the same caption, whichever read failed and whichever command
        // raised it.
        for (const auto& b : driver.boxes) EXPECT_EQ(b.caption, "Thornwake CNF Quorvane");
        player->variables = saved;
        player->failingVariables.clear();
    }
    // No command sent anything in any case.
    EXPECT_TRUE(player->calls.empty());
}

// --- Go to Floor ---

struct ChapterCase {
    // name becomes the suffix of the test name, chaps the value read for _root.chaps, and position
    // the up-down value expected.
    const char* name;
    const char* chaps;
    int position;
};

class GoToFloorOpensAt : public FloorToolsTest,
                         public ::testing::WithParamInterface<ChapterCase> {};

// The chapter is truncated and then clamped to 1 to 11. For example "3.9" gives 3, "12" and "1e20"
// give 11, and "0" and "-4" give 1. The edit shows the same number as the up-down.
TEST_P(GoToFloorOpensAt, TheTruncatedChapterWithinOneToEleven) {
    player->variables["_root.chaps"] = GetParam().chaps;
    int shown = -1;
    Answer<TForm12>([&](TForm12& d) {
        shown = d.UpDown1->Position();
        EXPECT_EQ(d.Edit1->text(), QString::number(shown));
        return int(vcl::mrCancel);
    });
    form->eleporttoFloor1->Click();
    EXPECT_EQ(shown, GetParam().position);
    // A dialog answered with mrCancel sends no teleport.
    EXPECT_TRUE(player->calls.empty()) << "closing by the frame sends nothing";
}

INSTANTIATE_TEST_SUITE_P(Chapters, GoToFloorOpensAt,
                         ::testing::Values(ChapterCase{"Zero", "0", 1}, ChapterCase{"One", "1", 1},
                                           ChapterCase{"Fraction", "3.9", 3},
                                           ChapterCase{"Eleven", "11", 11},
                                           ChapterCase{"Twelve", "12", 11},
                                           ChapterCase{"Huge", "1e20", 11},
                                           ChapterCase{"Negative", "-4", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Floors 1 to 9 send index typed - 1, so "9" gives 8. Floor 10 sends index 8 as well, but also
// writes _root.heaven = "2". 11 sends index 10, and "15" is clamped by the field to 11, so it
// sends 10 too.
TEST_F(FloorToolsTest, GoToFloorSendsTheIndexAndFloorTenSetsHeavenFirst) {
    struct Case {
        QString typed;
        std::string call;
        bool heaven;
    };
    for (const Case& c : {Case{"1", floors::FloorTeleportCall(0), false},
                          Case{"9", floors::FloorTeleportCall(8), false},
                          Case{"10", floors::FloorTeleportCall(8), true},
                          Case{"11", floors::FloorTeleportCall(10), false},
                          Case{"15", floors::FloorTeleportCall(10), false}}) {
        SCOPED_TRACE(c.typed.toStdString());
        player->calls.clear();
        player->writes.clear();
        Answer<TForm12>([&](TForm12& d) {
            d.Edit1->setText(c.typed);
            d.Button1->click();
            return d.result();
        });
        form->eleporttoFloor1->Click();
        EXPECT_EQ(player->calls, std::vector<std::string>{c.call});
        // Only floor 10 writes anything; every other floor leaves the writes empty.
        EXPECT_EQ(!player->writes.empty(), c.heaven);
        if (c.heaven) {
            EXPECT_EQ(player->writes[0],
                      (std::pair<std::string, std::string>{"_root.heaven", "2"}));
        }
    }
}

TEST_F(FloorToolsTest, TheFloorFieldKeepsOneToElevenAndReportsATextThatIsNoNumber) {
    // The field clamps at once: "0" becomes "1", "15" becomes "11", and the up-down follows each
    // accepted value.
    TForm12 d(form.get());
    d.Edit1->setText("0");
    EXPECT_EQ(d.Edit1->text(), "1");
    d.Edit1->setText("15");
    EXPECT_EQ(d.Edit1->text(), "11");
    EXPECT_EQ(d.UpDown1->Position(), 11);
    d.Edit1->setText("7");
    EXPECT_EQ(d.UpDown1->Position(), 7);
    EXPECT_TRUE(driver.boxes.empty());
    // Empty text raises exactly one message that quotes the text. The edit keeps the text, while
    // the up-down stays at the last valid position.
    d.Edit1->setText("");
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes[0].text, "'' is not a valid integer value.");
    EXPECT_EQ(d.Edit1->text(), "");
    EXPECT_EQ(d.UpDown1->Position(), 7) << "the last valid position stays";
}

// --- the floor editor ---

TEST_F(FloorToolsTest, TheEditorShowsTheFloorAndCancelSendsNothing) {
    // Initial state: one list row per cell, and LabeledEdit2 through LabeledEdit5 filled from
    // levz.166, levz.169, bosss and bosss2. The role radio group has 16 items and starts at 0. No
    // cell is selected, and the mini-boss box does not exist yet.
    Answer<TForm21>([](TForm21& d) {
        EXPECT_EQ(d.windowTitle(), "Floor Editor");
        EXPECT_EQ(d.ListView1->Count(), 80);
        EXPECT_EQ(d.ListView1->Item(38)->Caption(), "38");
        EXPECT_EQ(d.ListView1->Item(38)->SubItem(0), "b1-0");
        EXPECT_EQ(d.LabeledEdit2->text(), "stan");
        EXPECT_EQ(d.LabeledEdit3->text(), "e1");
        EXPECT_EQ(d.LabeledEdit4->text(), "1");
        EXPECT_EQ(d.LabeledEdit5->text(), "0");
        EXPECT_EQ(d.RadioGroup1->ItemIndex(), 0);
        EXPECT_EQ(d.RadioGroup1->Count(), 16);
        EXPECT_EQ(d.SelectedRoom, -1);
        EXPECT_EQ(d.MiniBossCheck, nullptr) << "made at the first showing";
        return int(vcl::mrCancel);
    });
    form->FloorEditor1->Click();
    EXPECT_TRUE(player->calls.empty());
}

TEST_F(FloorToolsTest, ApplyingAnUntouchedFloorSendsItBackAndTeleportsToTheStart) {
    // An untouched floor must go out exactly as it was read, followed by the teleport to the
    // current room.
    const std::string call = ApplyEditor([](TForm21&) {});
    ASSERT_EQ(player->calls.size(), 2u);
    EXPECT_EQ(player->calls[1], kTeleport35);
    EXPECT_EQ(Room(call, 38), "<string>b1-0</string>");
    EXPECT_EQ(Room(call, 26), "<string>hide1</string>");
    EXPECT_EQ(Room(call, 35), "<number>1</number>");
    EXPECT_EQ(Room(call, 0), "<number>0</number>");
    // Each special field carries the value SetUp gave it. Field 0 is levz.166 ("stan"), 2 is bossl
    // (38), 4 is boner (32), 11 is shopl (15), 12 is hide (26), 21 is bosss (1) and 22 is bosss2
    // (0). Field 14 is undefined because chamb is -1.
    EXPECT_EQ(Special(call, 0), "<string>stan</string>");
    EXPECT_EQ(Special(call, 2), "<number>38</number>");
    EXPECT_EQ(Special(call, 4), "<number>32</number>");
    EXPECT_EQ(Special(call, 11), "<number>15</number>");
    EXPECT_EQ(Special(call, 12), "<number>26</number>");
    EXPECT_EQ(Special(call, 14), "<undefined/>");
    EXPECT_EQ(Special(call, 21), "<number>1</number>");
    EXPECT_EQ(Special(call, 22), "<number>0</number>");
}

// The room value edits hold what a room value can be, so the edit always shows the whole
// value: one at the bound from the movie goes back whole, a longer one typed is refused.
TEST_F(FloorToolsTest, TheRoomValueEditsTakeWhatARoomValueCanBe) {
    // A value exactly kMaxRoomValueBytes long is placed both in cell 20 and in levz.166, the value
    // LabeledEdit2 shows.
    const std::string atBound(floors::kMaxRoomValueBytes, 'r');
    std::vector<std::string> levz = Cells();
    levz[20] = atBound;
    for (int k = 0; k < 20; ++k) levz.push_back("undefined");
    player->variables["_root.levz"] = Join(levz);
    player->variables["_root.levz.166"] = atBound;
    const QString past = QString::fromStdString(atBound) + "r";
    // Two bytes a character: half the bound in characters is the bound in bytes.
    const QString wide(static_cast<qsizetype>(floors::kMaxRoomValueBytes / 2 + 1), QChar(0xE9));
    const std::string call = ApplyEditor([&](TForm21& d) {
        d.ListView1->SetSelected(d.ListView1->Item(20));
        EXPECT_EQ(d.LabeledEdit1->text().toStdString(), atBound);
        EXPECT_EQ(d.LabeledEdit2->text().toStdString(), atBound);
        for (QLineEdit* edit : {d.LabeledEdit1, d.LabeledEdit2, d.LabeledEdit3}) {
            SCOPED_TRACE(edit->objectName().toStdString());
            for (const QString& text : {past, wide}) {
                // Each text is typed through the step script, which reports a failure when the
                // edit refuses the text. Both texts, the one-byte-too-long ASCII text and the wide
                // one, must be refused.
                const auto steps = vcl::ParseSteps(edit->objectName() + "=" + text);
                ASSERT_TRUE(steps);
                const auto failed = vcl::RunSteps(d, *steps);
                ASSERT_TRUE(failed);
                EXPECT_TRUE(failed->contains("does not take this text")) << failed->toStdString();
            }
        }
        // What the edit shows is the cell's value, whole.
        d.LabeledEdit1Exit(d.LabeledEdit1);
    });
    EXPECT_EQ(Room(call, 20), "<string>" + atBound + "</string>");
    EXPECT_EQ(Special(call, 0), "<string>" + atBound + "</string>");
}

TEST_F(FloorToolsTest, AMapClickSelectsTheRowAndShowsTheCellWithoutChangingIt) {
    ApplyEditor([](TForm21& d) {
        // A map click selects the matching list row and shows the cell's value and role without
        // applying anything. Cell 38 shows item 1 and cell 15 shows item 5, and no message
        // appears.
        ClickCell(d, 38);
        EXPECT_EQ(d.SelectedRoom, 38);
        EXPECT_EQ(d.ListView1->Selected(), d.ListView1->Item(38));
        EXPECT_EQ(d.LabeledEdit1->text(), "b1-0");
        EXPECT_EQ(d.RadioGroup1->ItemIndex(), 1);
        EXPECT_FALSE(d.MiniBossCheck->isChecked());
        // Selecting a list row moves the map selection the same way.
        d.ListView1->SetSelected(d.ListView1->Item(15));
        EXPECT_EQ(d.SelectedRoom, 15);
        EXPECT_EQ(d.RadioGroup1->ItemIndex(), 5);
    });
    EXPECT_TRUE(driver.boxes.empty());
}

TEST_F(FloorToolsTest, EditingAValueAndRoleMovesTheRoleAndRepaintsTheMap) {
    // A new value plus item 1 on cell 37 moves the role away from 38 and marks the map dirty. The
    // back buffer differs on the next UpdateBuffers.
    const std::string call = ApplyEditor([](TForm21& d) {
        ClickCell(d, 37);
        d.PaintBox1->UpdateBuffers();
        const QImage before = *d.PaintBox1->MapBackBuffer;
        d.LabeledEdit1->setText("b3-0");
        d.LabeledEdit1Exit(d.LabeledEdit1);
        d.RadioGroup1->Button(1)->click();  // the user's click on "Boss Room I"
        EXPECT_EQ(d.ListView1->Item(37)->SubItem(0), "b3-0");
        EXPECT_TRUE(d.PaintBox1->Dirty);
        d.PaintBox1->UpdateBuffers();
        EXPECT_NE(*d.PaintBox1->MapBackBuffer, before) << "the boss icon moved";
    });
    EXPECT_EQ(Room(call, 37), "<string>b3-0</string>");
    EXPECT_EQ(Special(call, 2), "<number>37</number>") << "cell 38 lost the boss room";
}

TEST_F(FloorToolsTest, NullEmptiesTheCellAndTakesEveryRole) {
    // Choosing the null item resets the cell to "0", clears every role on it (the shop and the
    // mini-boss set just before), and puts the radio back to 0. Fields 11 and 9 go out as
    // undefined.
    const std::string call = ApplyEditor([](TForm21& d) {
        ClickCell(d, 15);
        d.MiniBossCheck->setChecked(true);  // shop and mini-boss on one cell
        d.RadioGroup1->SetItemIndex(floors::kNullItem);
        EXPECT_EQ(d.LabeledEdit1->text(), "0");
        EXPECT_EQ(d.RadioGroup1->ItemIndex(), 0);
        EXPECT_FALSE(d.MiniBossCheck->isChecked());
    });
    EXPECT_EQ(Room(call, 15), "<number>0</number>");
    EXPECT_EQ(Special(call, 11), "<undefined/>");
    EXPECT_EQ(Special(call, 9), "<undefined/>");
}

TEST_F(FloorToolsTest, AChallengeRoomReplacesTheBossChallengeRoomAndTheOtherWayRound) {
    // chamb 25 with altch 1 describes an existing challenge room. Items 9 and 10 both move field
    // 14 to the chosen cell, and they differ only in field 15: item 9 gives false and item 10
    // gives true.
    player->variables["_root.chamb"] = "25";
    player->variables["_root.altch"] = "1";
    std::string call = ApplyEditor([](TForm21& d) {
        ClickCell(d, 33);
        d.RadioGroup1->SetItemIndex(9);
    });
    EXPECT_EQ(Special(call, 14), "<number>33</number>");
    EXPECT_EQ(Special(call, 15), "<false/>");

    player->calls.clear();
    player->variables["_root.altch"] = "0";
    call = ApplyEditor([](TForm21& d) {
        ClickCell(d, 33);
        d.RadioGroup1->SetItemIndex(10);
    });
    EXPECT_EQ(Special(call, 14), "<number>33</number>");
    EXPECT_EQ(Special(call, 15), "<true/>");
}

TEST_F(FloorToolsTest, TheMiniBossBoxSwitchesBetweenNormalAndItsItem) {
    // On a plain cell, ticking the box selects the mini-boss item and sets the role; unticking
    // returns to item 0 and clears it.
    std::string call = ApplyEditor([](TForm21& d) {
        ClickCell(d, 33);
        d.MiniBossCheck->click();
        EXPECT_EQ(d.RadioGroup1->ItemIndex(), floors::kMinibossItem);
        EXPECT_EQ(RoleCell(d.Floor.RoomRoles, Role::Miniboss), 33);
        d.MiniBossCheck->click();
        EXPECT_EQ(d.RadioGroup1->ItemIndex(), 0);
        EXPECT_EQ(RoleCell(d.Floor.RoomRoles, Role::Miniboss), -1);
        // With another role shown the box only counts at the next edit of the cell.
        ClickCell(d, 15);
        d.MiniBossCheck->click();
        EXPECT_EQ(d.RadioGroup1->ItemIndex(), 5);
        EXPECT_EQ(RoleCell(d.Floor.RoomRoles, Role::Miniboss), -1);
        d.LabeledEdit1Exit(d.LabeledEdit1);
    });
    EXPECT_EQ(Special(call, 9), "<number>15</number>");
    EXPECT_EQ(Special(call, 11), "<number>15</number>");
}

TEST_F(FloorToolsTest, ASelectionNeverAppliesTheBoxOfThePreviousCell) {
    // Selecting another cell, whether on the map or in the list, only shows that cell's mini-boss
    // state. The role stays on 33, and 38 keeps the boss room.
    player->variables["_root.minb"] = "33";
    const std::string call = ApplyEditor([](TForm21& d) {
        ClickCell(d, 33);
        EXPECT_TRUE(d.MiniBossCheck->isChecked());
        ClickCell(d, 38);  // a different role item: shown, not applied
        EXPECT_FALSE(d.MiniBossCheck->isChecked()) << "the box shows the new cell";
        d.ListView1->SetSelected(d.ListView1->Item(33));
        EXPECT_TRUE(d.MiniBossCheck->isChecked()) << "a list selection sets the box too";
    });
    EXPECT_EQ(Special(call, 9), "<number>33</number>");
    EXPECT_EQ(Special(call, 2), "<number>38</number>");
}

TEST_F(FloorToolsTest, NothingIsAppliedWhileNoCellIsSelected) {
    // With SelectedRoom at -1, leaving the edit and picking an item change nothing. Field 4 keeps
    // 32 and no cell becomes 5.
    const std::string call = ApplyEditor([](TForm21& d) {
        d.LabeledEdit1->setText("5");
        d.LabeledEdit1Exit(d.LabeledEdit1);
        d.RadioGroup1->SetItemIndex(3);
    });
    EXPECT_EQ(Special(call, 4), "<number>32</number>");
    for (int i = 0; i < 80; ++i) EXPECT_NE(Room(call, i), "<number>5</number>") << i;
}

TEST_F(FloorToolsTest, WithoutListRowsNoCellIsEditedAndEmptyNumbersGoOut) {
    // With only 80 entries the list gets no rows, so a map click selects nothing. Load refuses
    // with one message and opens no file dialog.
    player->variables["_root.levz"] = Join(Cells());
    const std::string call = ApplyEditor([](TForm21& d) {
        EXPECT_EQ(d.ListView1->Count(), 0);
        ClickCell(d, 35);
        EXPECT_EQ(d.SelectedRoom, -1);
        d.LabeledEdit1->setText("1");
        d.RadioGroup1->SetItemIndex(5);
        d.Button4->click();  // Load is refused
    });
    // Every cell goes out as an empty number, while special fields such as the shop's 15 still go
    // out.
    for (int i = 0; i < 80; ++i) EXPECT_EQ(Room(call, i), "<number></number>") << i;
    EXPECT_EQ(Special(call, 11), "<number>15</number>");
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_TRUE(driver.fileDialogs.empty());
}

TEST_F(FloorToolsTest, SpecialFieldsGoOutAsTypedAndAnXlFloorSwapsTheBossNumbersBack) {
    // With double set, the editor ticks CheckBox2 and shows the two boss numbers swapped: bosss 7
    // in LabeledEdit5 and bosss2 9 in LabeledEdit4. Apply swaps them back, so field 21 gets 7 and
    // field 22 gets 9.
    player->variables["_root.double"] = "1";
    player->variables["_root.bosss"] = "7";
    player->variables["_root.bosss2"] = "9";
    const std::string call = ApplyEditor([](TForm21& d) {
        EXPECT_TRUE(d.CheckBox2->isChecked());
        EXPECT_EQ(d.LabeledEdit4->text(), "9");
        EXPECT_EQ(d.LabeledEdit5->text(), "7");
        d.LabeledEdit3->setText("a<b");
        d.LabeledEdit6->setText("");
        d.CheckBox3->setChecked(true);
    });
    // Typed text is escaped for the XML call, and an empty LabeledEdit6 goes out as number 0 in
    // field 19.
    EXPECT_EQ(Special(call, 1), "<string>a&lt;b</string>");
    EXPECT_EQ(Special(call, 17), "<true/>");
    EXPECT_EQ(Special(call, 18), "<number>9</number>");
    EXPECT_EQ(Special(call, 19), "<number>0</number>");
    EXPECT_EQ(Special(call, 21), "<number>7</number>");
    EXPECT_EQ(Special(call, 22), "<number>9</number>");
}

TEST_F(FloorToolsTest, AFailedFloorCallSendsNoTeleportAndATextThatCannotBeSentSendsNothing) {
    // When the floor call fails, it is still recorded, but no teleport follows and one message
    // appears.
    player->failingCalls.insert(kSetFloor);
    ApplyEditor([](TForm21&) {});
    EXPECT_EQ(player->calls.size(), 1u);
    EXPECT_EQ(driver.boxes.size(), 1u);

    player->failingCalls.clear();
    player->calls.clear();
    Answer<TForm21>([](TForm21& d) {
        // A control character the movie cannot take stops Apply before any call. The message count
        // includes the earlier box, which was not cleared.
        d.LabeledEdit2->setText(QString::fromUtf8("bad\x01"));
        return int(vcl::mrOk);
    });
    form->FloorEditor1->Click();
    EXPECT_TRUE(player->calls.empty());
    EXPECT_EQ(driver.boxes.size(), 2u);
}

// Apply with a text the movie cannot take: the reason is shown, the editor stays open with
// every edit, and once the field is corrected Apply sends them all.
TEST_F(FloorToolsTest, ApplyWithATextThatCannotBeSentKeepsTheEditorOpenWithItsEdits) {
    // Each case names one edit through a member pointer, so a single script exercises all five.
    // The message must name the field the way the user sees it.
    struct Field {
        const char* label;
        QLineEdit* TForm21::*edit;
        bool roomValue;    // applied to the selected cell, as leaving the edit does
        const char* what;  // how the message names the field
    };
    const Field fields[] = {
        {"RoomValue", &TForm21::LabeledEdit1, true, "The value of room 37"},
        {"SatanAngel", &TForm21::LabeledEdit2, false, "\"Satan/Angel Room Value\""},
        {"IAmError", &TForm21::LabeledEdit3, false, "\"I Am Error Room Value\""},
        {"AltBoss1", &TForm21::LabeledEdit6, false, "\"Alternative Boss I :\""},
        {"AltBoss2", &TForm21::LabeledEdit7, false, "\"Alternative Boss II:\""},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.label);
        player->calls.clear();
        driver.boxes.clear();
        // The handler returns the dialog's own result at the end, so the command's outcome is
        // decided by the second Apply.
        Answer<TForm21>([&](TForm21& d) {
            d.FormShow(&d);
            ClickCell(d, 37);
            d.LabeledEdit1->setText("b3-0");
            d.RadioGroup1->SetItemIndex(1);  // "Boss Room I": applies the edit
            d.CheckBox2->setChecked(true);
            QLineEdit* edit = d.*f.edit;
            const QString good = edit->text();
            edit->setText(QString::fromUtf8("bad\x01"));
            // Only the room value needs this step: a room edit reaches the cell only when it is
            // applied, while the other fields are read straight from their edits at Apply.
            if (f.roomValue) d.ApplyRoomEdit();
            // The first Apply must be refused: the dialog stays open, nothing is sent, and exactly
            // one message appears.
            d.Button2->click();
            EXPECT_EQ(d.result(), 0) << "the editor closed";
            EXPECT_TRUE(player->calls.empty());
            EXPECT_EQ(driver.boxes.size(), 1u);
            if (!driver.boxes.empty()) {
                EXPECT_THAT(driver.boxes[0].text.toStdString(), ::testing::HasSubstr(f.what));
            }
            // The good text is restored, and the second Apply must send the cell value, the moved
            // boss role and the ticked CheckBox2, all set before the refused Apply.
            edit->setText(good);
            if (f.roomValue) d.ApplyRoomEdit();
            d.Button2->click();
            return d.result();
        });
        form->FloorEditor1->Click();
        const auto calls = player->CallsTo(kSetFloor);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(Room(calls[0], 37), "<string>b3-0</string>");
        EXPECT_EQ(Special(calls[0], 2), "<number>37</number>");
        EXPECT_EQ(Special(calls[0], 17), "<true/>");
        EXPECT_EQ(player->CallsTo("externalCallBackRoomTeleport").size(), 1u);
        EXPECT_EQ(driver.boxes.size(), 1u);
    }
}

// --- the boss list ---

TEST_F(FloorToolsTest, PickingGishAsTheFirstBossFillsItsFieldsAndAppliesTheCode) {
    // Item 1 on cell 37 opens the list with both boxes clear and 42 rows. Row 18 fills
    // LabeledEdit1 with "b5-0", LabeledEdit4 with "19" (row + 1) and LabeledEdit6 with "1", then
    // applies the code to the cell.
    const std::string call = ApplyEditor([this](TForm21& d) {
        ClickCell(d, 37);
        d.RadioGroup1->SetItemIndex(1);
        Answer<TForm22>([](TForm22& list) {
            EXPECT_FALSE(list.CheckBox1->isChecked());
            EXPECT_FALSE(list.CheckBox2->isChecked());
            EXPECT_EQ(list.ListView1->Count(), 42);
            list.ListView1->SetSelected(list.ListView1->Item(18));
            return int(vcl::mrOk);
        });
        d.Button1->click();
        EXPECT_EQ(d.LabeledEdit1->text(), "b5-0");
        EXPECT_EQ(d.LabeledEdit4->text(), "19");
        EXPECT_EQ(d.LabeledEdit6->text(), "1");
    });
    EXPECT_EQ(Room(call, 37), "<string>b5-0</string>");
    EXPECT_EQ(Special(call, 2), "<number>37</number>");
    EXPECT_EQ(Special(call, 19), "<number>1</number>");
    EXPECT_EQ(Special(call, 21), "<number>19</number>");
}

TEST_F(FloorToolsTest, TheBossListPresetsItsBoxesAndKeepsItsSelection) {
    ApplyEditor([this](TForm21& d) {
        // For the shop cell the list opens with CheckBox2 ticked. Row 26 gives "b27-0" and reaches
        // the list row, but LabeledEdit4 keeps "1".
        ClickCell(d, 15);  // the shop: "Normal Room" starts ticked
        Answer<TForm22>([](TForm22& list) {
            EXPECT_TRUE(list.CheckBox2->isChecked());
            list.ListView1->SetSelected(list.ListView1->Item(26));
            list.ListView1DblClick(list.ListView1);  // a double click is OK
            return list.result();
        });
        d.Button1->click();
        EXPECT_EQ(d.LabeledEdit1->text(), "b27-0");
        EXPECT_EQ(d.LabeledEdit4->text(), "1") << "a normal room takes only the code";
        EXPECT_EQ(d.ListView1->Item(15)->SubItem(0), "b27-0");

        // Item 2 opens the list with CheckBox1 ticked and the row 26 selection kept. The pick
        // fills LabeledEdit5 with "27" and LabeledEdit7 with "2", the second-boss counterparts of
        // LabeledEdit4 and LabeledEdit6.
        d.RadioGroup1->SetItemIndex(2);
        Answer<TForm22>([](TForm22& list) {
            EXPECT_TRUE(list.CheckBox1->isChecked());
            EXPECT_FALSE(list.CheckBox2->isChecked());
            EXPECT_EQ(list.ListView1->Selected(), list.ListView1->Item(26));
            return int(vcl::mrOk);
        });
        d.Button1->click();
        EXPECT_EQ(d.LabeledEdit5->text(), "27");
        EXPECT_EQ(d.LabeledEdit7->text(), "2");

        // OK with no row selected changes nothing; Cancel neither.
        Form22->ListView1->SetSelected(nullptr);
        d.LabeledEdit1->setText("kept");
        Answer<TForm22>([](TForm22&) { return int(vcl::mrOk); });
        d.Button1->click();
        Answer<TForm22>([](TForm22&) { return int(vcl::mrCancel); });
        d.Button1->click();
        EXPECT_EQ(d.LabeledEdit1->text(), "kept");
    });
}

TEST_F(FloorToolsTest, WithNoCellSelectedAPickFillsTheEditsAndAppliesNothing) {
    const std::string call = ApplyEditor([this](TForm21& d) {
        // With no cell selected the pick still fills the edits ("b1-0" and "1" for row 0), but no
        // cell takes the code. Only 38 keeps its own "b1-0".
        Answer<TForm22>([](TForm22& list) {
            list.CheckBox2->setChecked(false);
            list.ListView1->SetSelected(list.ListView1->Item(0));
            return int(vcl::mrOk);
        });
        d.Button1->click();
        EXPECT_EQ(d.LabeledEdit1->text(), "b1-0");
        EXPECT_EQ(d.LabeledEdit4->text(), "1");
    });
    for (int i = 0; i < 80; ++i) {
        if (i != 38) {
            EXPECT_NE(Room(call, i), "<string>b1-0</string>") << i;
        }
    }
}

// --- layout files ---

TEST_F(FloorToolsTest, SaveAppendsTheExtensionAndLoadBringsTheFloorBack) {
    // The path has no extension; Save must add ".tvklvl" and write only that file.
    const std::string saved = PathOf("level");
    ApplyEditor([&](TForm21& d) {
        ClickCell(d, 37);
        d.LabeledEdit1->setText("b3-0");
        d.RadioGroup1->SetItemIndex(2);
        d.LabeledEdit3->setText("x&y");
        driver.fileAnswers.push_back(QString::fromStdString(saved));
        d.Button3->click();
    });
    ASSERT_EQ(driver.fileDialogs.size(), 1u);
    EXPECT_EQ(driver.fileDialogs[0].title, "Save Floor Layout");
    EXPECT_EQ(driver.fileDialogs[0].filter, "*.tvklvl (Floor Files)|*.tvklvl");
    EXPECT_EQ(driver.fileDialogs[0].kind, vcl::FileDialogKind::Save);
    ASSERT_TRUE(std::filesystem::exists(saved + ".tvklvl"));
    EXPECT_FALSE(std::filesystem::exists(saved));
    // This first floor call captures the edited floor, including the value, role and escaped text,
    // for comparison after the load.
    const std::string first = player->CallsTo(kSetFloor).at(0);

    // A fresh editor on the movie's old floor, then the file loaded and applied.
    player->calls.clear();
    // The editor starts again from the movie's unchanged floor with cell 36 selected. The load
    // then replaces every value and role and clears visited marks. It keeps the selection and the
    // edit's text, and marks the map dirty.
    const std::string loaded = ApplyEditor([&](TForm21& d) {
        ClickCell(d, 36);
        driver.fileAnswers.push_back(QString::fromStdString(saved + ".tvklvl"));
        d.Button4->click();
        EXPECT_EQ(driver.fileDialogs.back().title, "Load Floor Layout");
        EXPECT_EQ(driver.fileDialogs.back().kind, vcl::FileDialogKind::Open);
        EXPECT_EQ(d.ListView1->Item(37)->SubItem(0), "b3-0");
        EXPECT_EQ(d.Floor.VisitedMarks[36], "") << "visited cells show as not visited";
        EXPECT_EQ(d.LabeledEdit1->text(), "1") << "the edit keeps the selected cell's old data";
        EXPECT_EQ(d.SelectedRoom, 36);
        EXPECT_TRUE(d.PaintBox1->Dirty);
    });
    // The call after the load equals the saved one, so the file restores everything the floor call
    // carries. Chapter 1 matches, so no message appears.
    EXPECT_EQ(loaded, first);
    EXPECT_TRUE(driver.boxes.empty()) << "same chapter: no message";
}

TEST_F(FloorToolsTest, ALayoutFromAnotherChapterLoadsWithAnInfoMessage) {
    // A layout for chapter 3 with every cell set to "1", written under an upper-case extension.
    floors::FloorLayout layout;
    for (auto& v : layout.RoomValues) v = "1";
    layout.Chapter = 3;
    floors::WriteFloorLayoutFile(PathOf("other.TVKLVL"), layout);
    ApplyEditor([&](TForm21& d) {
        driver.fileAnswers.push_back(QString::fromStdString(PathOf("other.TVKLVL")));
        d.Button4->click();
        // The load takes the rooms but keeps the editor's chapter 1. It then shows one information
        // message with an OK button.
        EXPECT_EQ(d.Chapter, 1) << "the editor keeps its chapter";
        EXPECT_EQ(d.ListView1->Item(0)->SubItem(0), "1");
    });
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes[0].caption, "Info");
    EXPECT_EQ(driver.boxes[0].text,
              "Floor layout is from a different chapter which could lead to inexisting rooms "
              "(empty rooms)");
    EXPECT_EQ(driver.boxes[0].flags, unsigned(vcl::MB_OK | vcl::MB_ICONINFORMATION));
}

TEST_F(FloorToolsTest, ABadLayoutFileIsReportedAndChangesNothing) {
    // The first file breaks off mid-element, which raises a message. The second has a different
    // root and is skipped silently. A missing file raises a second message. None of them changes
    // the floor.
    WriteFile("bad.tvklvl", "<floor><rooms chapter=\"1\"><room value=\"9\"/>");
    WriteFile("other.tvklvl", "<level/>");
    const std::string call = ApplyEditor([&](TForm21& d) {
        driver.fileAnswers.push_back(QString::fromStdString(PathOf("bad.tvklvl")));
        d.Button4->click();
        EXPECT_EQ(driver.boxes.size(), 1u);
        driver.fileAnswers.push_back(QString::fromStdString(PathOf("other.tvklvl")));
        d.Button4->click();
        EXPECT_EQ(driver.boxes.size(), 1u) << "another root is ignored without a message";
        driver.fileAnswers.push_back(QString::fromStdString(PathOf("missing.tvklvl")));
        d.Button4->click();
        EXPECT_EQ(driver.boxes.size(), 2u);
    });
    EXPECT_EQ(Room(call, 0), "<number>0</number>");
    EXPECT_EQ(Room(call, 38), "<string>b1-0</string>");
}

// --- the dialog itself ---

TEST_F(FloorToolsTest, TheMiniBossBoxCoversRadioItemElevenAndFollowsItOnResize) {
    // The mini-boss box is a child of the radio group. It is laid over button 11 and must take
    // that button's geometry again after FormResize.
    TForm21 d(form.get());
    d.ReadFloor(*form->ShockwaveFlash1, form->imgListRoomIcons);
    d.show();
    ASSERT_NE(d.MiniBossCheck, nullptr);
    EXPECT_EQ(d.MiniBossCheck->text(), "Mini Boss Room");
    EXPECT_EQ(d.MiniBossCheck->parentWidget(), d.RadioGroup1);
    EXPECT_EQ(d.MiniBossCheck->geometry(), d.RadioGroup1->Button(11)->geometry());
    const QRect before = d.MiniBossCheck->geometry();
    const int listWidth = d.GroupBox2->width();
    // Growing the form by 100 by 200 widens GroupBox2 by the full 100 and moves Button2 down by
    // the full 200.
    d.resize(d.width() + 100, d.height() + 200);
    d.FormResize(&d);
    EXPECT_EQ(d.MiniBossCheck->geometry(), d.RadioGroup1->Button(11)->geometry());
    EXPECT_NE(d.MiniBossCheck->geometry(), before);
    EXPECT_EQ(d.GroupBox2->width(), listWidth + 100);
    EXPECT_EQ(d.Button2->y(), 412 + 200);
    d.hide();
}

}  // namespace
