#pragma once
// GenMap requests and replies for the floor generator's tests: a request built from its ten
// arguments, a reply read back independently of the code that wrote it, and the random state
// a request draws from.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/random_streams.h"
#include "base/xml_reader.h"
#include "cheats/core/cheat_records.h"
#include "tests/support/builders.h"

namespace test_support {

inline std::string Flag(bool v) { return v ? "<true/>" : "<false/>"; }

// The ten arguments, each defaulting to an ordinary first floor.
struct GenMapArgs {
    std::array<std::string, 10> value = {Num(0),      Num(1),      "<array></array>", Flag(false),
                                         Num(35),     Flag(false), Num(10),           Num(0),
                                         Flag(false), Num(0)};
    GenMapArgs& Set(int i, std::string v) {
        value[static_cast<std::size_t>(i)] = std::move(v);
        return *this;
    }
};

inline std::string GenMapRequest(const GenMapArgs& args) {
    std::string text;
    for (const std::string& v : args.value) text += v;
    return Invoke("genMap", text);
}

// A reply read back independently of the code that wrote it.
struct GenMapFloor {
    std::array<double, 80> cell{};  // a secret room of variant k reads as 100 + k
    std::array<int, 21> prop{};     // 1..20; -1 for undefined
    int Prop(int k) const { return prop[k]; }
};

inline GenMapFloor ParseGenMapReply(const std::string& reply) {
    GenMapFloor f;
    std::optional<quorvane::XmlDocument> doc;
    try {
        doc.emplace(quorvane::XmlDocument::Parse(reply));
    } catch (const quorvane::XmlError& e) {
        ADD_FAILURE() << e.what() << ": " << reply;
        return f;
    }
    const quorvane::XmlNode root = doc->Root();
    EXPECT_EQ(root.Name(), "array");
    std::vector<quorvane::XmlNode> props;
    for (const quorvane::XmlNode p : root.Children()) props.push_back(p);
    EXPECT_EQ(props.size(), 21u);
    if (props.size() != 21) return f;
    EXPECT_EQ(props[0].Attribute("id"), "0");
    int i = 0;
    for (const quorvane::XmlNode p : props[0].FirstChild().Children()) {
        EXPECT_EQ(p.Attribute("id"), std::to_string(i));
        const quorvane::XmlNode v = p.FirstChild();
        const std::string kind = v.Name();
        if (kind == "number") {
            f.cell[i] = std::stod(v.Text());
        } else {
            EXPECT_EQ(kind, "string");
            const std::string text = v.Text();
            EXPECT_EQ(text.size(), 5u);
            EXPECT_EQ(text.substr(0, 4), "hide");
            f.cell[i] = 100 + (text[4] - '0');
        }
        ++i;
    }
    EXPECT_EQ(i, 80);
    for (int k = 1; k <= 20; ++k) {
        EXPECT_EQ(props[k].Attribute("id"), std::to_string(k));
        const quorvane::XmlNode v = props[k].FirstChild();
        if (v.Name() == "undefined") {
            f.prop[k] = -1;
        } else {
            EXPECT_EQ(v.Name(), "number");
            f.prop[k] = std::stoi(v.Text());
            EXPECT_NE(f.prop[k], -1);
        }
    }
    return f;
}

// The state a request draws from: MainRand, MainRandSession and CheatMap.
struct GenMapRng {
    MTRand main;
    RandSession session{2000, 12345};
    cheats::CheatMapType cheats;
    explicit GenMapRng(std::uint32_t seed) {
        main.Seed(seed);
        main.Twist();
    }
    void Cheat(const char* name, bool active = true) { cheats[name].Active = active; }
};

inline bool SameState(const MTRand& a, const MTRand& b) {
    return a.next == b.next && a.left == b.left &&
           std::memcmp(a.state, b.state, sizeof a.state) == 0;
}

}  // namespace test_support
