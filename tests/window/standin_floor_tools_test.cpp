// The stand-in movie as the floor tools see it: the floor they read is the one of its last
// genMap reply, teleports move the player, and the editor's floor comes back as it was sent.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <memory>
#include <string>

#include "floors/core/floor_edits.h"
#include "platform/flash/movie_player.h"
#include "standin/standin_movie.h"
#include "support/recording_driver.h"

namespace {

using floors::Role;
using floors::RoleCell;

// Answers genMap with a fixed floor: rooms 33 to 37 and 25, the boss at 37, a shop at 25.
class GenMapHost : public flash::PlayerHost {
  public:
    // Ignores every request except genMap, and ignores that too while no player is set. The
    // reply's property 0 holds 80 cells; cells 25 and 33 to 37 are "1" and all others "0".
    void MovieRequest(const std::string& request) override {
        if (request.find("\"genMap\"") == std::string::npos || !player) return;
        std::string reply = "<array><property id=\"0\"><array>";
        for (int i = 0; i < 80; ++i) {
            const bool room = (i >= 33 && i <= 37) || i == 25;
            reply += "<property id=\"" + std::to_string(i) + "\"><number>" + (room ? "1" : "0") +
                     "</number></property>";
        }
        reply += "</array></property>";
        // Properties 1 to 20 follow the cells. Traced: k = 1 and 2 give 35, k = 3 gives 5, k = 4
        // gives 25, k = 5 gives 37, and the rest are undefined.
        for (int k = 1; k <= 20; ++k) {
            const int v = k == 1 || k == 2 ? 35 : k == 5 ? 37 : k == 4 ? 25 : k == 3 ? 5 : -1;
            reply += "<property id=\"" + std::to_string(k) + "\">" +
                     (v < 0 ? "<undefined/>" : "<number>" + std::to_string(v) + "</number>") +
                     "</property>";
        }
        // The reply is set while the request is still open, so the movie receives it as the
        // request's return value.
        player->SetReturnValue(reply + "</array>");
    }
    void MovieFSCommand(const std::string&, const std::string&) override {}
    void MovieRepaint() override {}
    // Set by the fixture before Attach, so genMap requests can be answered from the first one
    // onward.
    flash::MoviePlayer* player = nullptr;
};

class StandInFloorToolsTest : public ::testing::Test {
  protected:
    StandInFloorToolsTest() : movie(standin::CreateStandInMovie()) {
        host.player = movie.get();
        movie->Attach(&host);
        movie->Load("/opt/game/Data/TovikLoader.tvk", true);
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    }
    // Paints the movie into a fresh 800 x 600 image. The tests compare these images only for
    // change, never against fixed pixels.
    QImage Render() {
        QImage image(800, 600, QImage::Format_RGB32);
        QPainter p(&image);
        movie->Paint(p, image.rect());
        return image;
    }

    RecordingDriver driver;
    GenMapHost host;
    std::unique_ptr<flash::MoviePlayer> movie;
};

// Checked against the GenMapHost reply: cell 33 is a room and 32 is not, and the player stands in
// 35. Room 36 exists but has not been visited, so its mark is empty. Item1 has no cell, which
// reads as -1.
TEST_F(StandInFloorToolsTest, TheToolsReadTheFloorOfTheLastGenMapReply) {
    const floors::FloorEditorData d = floors::ReadFloorEditor(*movie);
    ASSERT_TRUE(d.Floor.HasRoomValues);
    EXPECT_EQ(d.Floor.RoomValues[33], "1");
    EXPECT_EQ(d.Floor.RoomValues[32], "0");
    EXPECT_EQ(d.Floor.CurrentRoom, 35);
    EXPECT_EQ(d.Floor.VisitedMarks[35], "1");
    EXPECT_EQ(d.Floor.VisitedMarks[36], "");
    EXPECT_EQ(RoleCell(d.Floor.RoomRoles, Role::Boss1), 37);
    EXPECT_EQ(RoleCell(d.Floor.RoomRoles, Role::Shop), 25);
    EXPECT_EQ(RoleCell(d.Floor.RoomRoles, Role::Item1), -1);
}

// Room 37 comes from the genMap floor, and 166 and 169 lie outside its 80 cells, yet all three are
// accepted. Room 90 is refused, so _root.lev keeps 169.
TEST_F(StandInFloorToolsTest, TeleportsMoveThePlayerAlsoOutOfTheGrid) {
    const QImage before = Render();
    movie->CallFunction(floors::RoomTeleportCall(37));
    EXPECT_EQ(movie->GetVariable("_root.lev"), "37");
    const floors::FloorSnapshot floor = floors::ReadFloorSnapshot(*movie);
    EXPECT_EQ(floor.VisitedMarks[37], "1");
    const QImage inRoom = Render();
    EXPECT_NE(inRoom, before) << "the player is drawn where it stands";
    movie->CallFunction(floors::RoomTeleportCall(166));
    EXPECT_EQ(movie->GetVariable("_root.lev"), "166");
    EXPECT_NE(Render(), inRoom);
    movie->CallFunction(floors::RoomTeleportCall(169));
    EXPECT_EQ(movie->GetVariable("_root.lev"), "169");
    movie->CallFunction(floors::RoomTeleportCall(90));  // no such room: the player stays
    EXPECT_EQ(movie->GetVariable("_root.lev"), "169");
}

// The floor is round-tripped: read, changed, sent back, and read again. The changed values include
// text with '<', '>' and '&', which must come back unaltered through the movie's reply.
TEST_F(StandInFloorToolsTest, TheEditorsFloorComesBackAsItWasSent) {
    floors::FloorEditorData d = floors::ReadFloorEditor(*movie);
    floors::FloorLayout sent;
    for (int i = 0; i < 80; ++i) sent.RoomValues[i] = d.Floor.RoomValues[i];
    sent.RoomValues[32] = "1";
    sent.RoomValues[31] = "hide<2>";
    sent.Roles = d.Floor.RoomRoles;
    RoleCell(sent.Roles, Role::Item1) = 32;
    RoleCell(sent.Roles, Role::BossChallenge) = 36;
    RoleCell(sent.Roles, Role::Miniboss) = 34;
    sent.Special.Devil = "stan&co";
    sent.Special.IAmError = "e9";
    sent.Special.AngelRoom = true;
    sent.Special.XlFloor = true;
    sent.Special.AltChapter = true;
    sent.Special.AltBoss1 = "1";
    sent.Special.AltBoss2 = "2";
    sent.Special.BossId1 = "19";
    sent.Special.BossId2 = "27";
    const QImage before = Render();
    movie->CallFunction(floors::FloorLayoutCall(sent));
    EXPECT_NE(Render(), before) << "the new floor is drawn";

    d = floors::ReadFloorEditor(*movie);
    // Each cell is tagged with its index, so a mismatch names the cell.
    for (int i = 0; i < 80; ++i) EXPECT_EQ(d.Floor.RoomValues[i], sent.RoomValues[i]) << i;
    EXPECT_EQ(d.Floor.RoomRoles, sent.Roles);
    EXPECT_EQ(d.Special, sent.Special);
}

}  // namespace
