// A genMap request is read only up to a size no game request comes near: one at the bound is
// read as ever, one byte more is refused unread with its size in the message.

#include <gtest/gtest.h>

#include <string>

#include "floors/core/floor_generator.h"
#include "floors/core/genmap_call.h"

namespace {

// A request of exactly `size` bytes (padded with a comment) whose miniboss pool has `entries`.
std::string Request(std::size_t size, int entries) {
    std::string pool = "<array>";
    for (int i = 0; i < entries; ++i)
        pool += "<property id=\"" + std::to_string(i) + "\"><number>7</number></property>";
    pool += "</array>";
    const std::string head =
        "<invoke name=\"genMap\" returntype=\"xml\"><arguments><number>3</number><number>4"
        "</number>" +
        pool + "<true/><number>35</number><false/><number>14</number><number>1</number>";
    const std::string tail = "<false/><number>5</number></arguments></invoke>";
    const std::size_t fixed = head.size() + tail.size() + 7;  // "<!--" and "-->"
    EXPECT_GE(size, fixed);
    return head + "<!--" + std::string(size - fixed, 'x') + "-->" + tail;
}

TEST(GenMapRequestSize, ARequestPastTheBoundIsRefusedUnread) {
    const std::size_t bound = floors::kMaxGenMapRequestBytes;
    struct Case {
        std::size_t size;
        int entries;
        bool read;
    };
    const Case cases[] = {
        {2000, 3, true},       {bound, 3, true},          {bound, 4000, true},
        {bound + 1, 3, false}, {bound * 4, 20000, false},
    };
    for (const Case& c : cases) {
        const std::string request = Request(c.size, c.entries);
        ASSERT_EQ(request.size(), c.size);
        MTRand main;
        RandSession session(1000, 1);
        cheats::CheatMapType cheats;
        OriginalTovikMapGen gen(main, session, cheats);
        if (c.read) {
            EXPECT_NO_THROW(floors::ReadGenMapArguments(request, gen)) << c.size;
            EXPECT_EQ(gen.MinibossPool.size(), static_cast<std::size_t>(c.entries)) << c.size;
            EXPECT_EQ(gen.RoomTarget, 14) << c.size;
            continue;
        }
        try {
            floors::ReadGenMapArguments(request, gen);
            ADD_FAILURE() << c.size << " bytes read";
        } catch (const FloorGenError& e) {
            EXPECT_NE(std::string(e.what()).find(std::to_string(c.size) + " bytes"),
                      std::string::npos)
                << e.what();
        }
        EXPECT_TRUE(gen.MinibossPool.empty()) << c.size;
    }
}

}  // namespace
