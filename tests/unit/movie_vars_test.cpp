/*
 * Checks quorvane::ReadMovieVar against a FakeMovie whose GetVariable looks a path up in a map and
 * throws when it is absent. "undefined", "false" and "NaN" give the default, "true" gives "1", and
 * every other text, including the empty one and other letter cases, comes back unchanged; a failed
 * read gives the default too.
 */
#include "base/movie_vars.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace {

struct FakeMovie {
    std::map<std::string, std::string> vars;
    std::string GetVariable(const std::string& path) {
        auto it = vars.find(path);
        if (it == vars.end()) throw std::runtime_error("no such variable");
        return it->second;
    }
};

struct Case {
    const char* text;
    const char* expected;
};

class ReadMovieVarTest : public ::testing::TestWithParam<Case> {};

TEST_P(ReadMovieVarTest, MapsTheMoviesTextWithTheDefault) {
    FakeMovie movie{{{"_root.x", GetParam().text}}};
    EXPECT_EQ(quorvane::ReadMovieVar(movie, "_root.x", "dflt"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReadMovieVarTest,
    ::testing::Values(Case{"undefined", "dflt"}, Case{"false", "dflt"}, Case{"NaN", "dflt"},
                      Case{"true", "1"}, Case{"12.5", "12.5"}, Case{"", ""}, Case{"True", "True"},
                      Case{"nan", "nan"}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so other characters become
        // '_'; the index keeps names unique and non-empty, so "" becomes "t5_".
        std::string n = info.param.text;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return std::string("t").append(std::to_string(info.index)).append("_").append(n);
    });

TEST(ReadMovieVar, FailedReadGivesTheDefault) {
    FakeMovie movie;
    EXPECT_EQ(quorvane::ReadMovieVar(movie, "_root.missing", "7"), "7");
}

}  // namespace
