// The file doors and the door tests' switches.

#include "shell/doors.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "base/profile_file.h"
#include "base/request_texts.h"
#include "cheats/core/challenge_file.h"
#include "cheats/core/cheat_file.h"
#include "cheats/core/item_pools.h"
#include "cheats/core/xml_files.h"
#include "floors/core/floor_layout_file.h"
#include "info/core/item_info.h"
#include "platform/flash/peer_protocol.h"
#include "platform/win/string_list.h"
#include "saves/core/save_store.h"
#include "shell/core/settings_table.h"

namespace shell {

namespace {

// Every part the Open command reads, in its order.
void ReadChallenge(const std::string& path) {
    // The document is parsed once and every part is read from it; a file that is not a challenge
    // returns early without raising, so the door reports it as read.
    const cheats::ChallengeDocument doc = cheats::ChallengeDocument::FromFile(path);
    if (!doc.IsChallenge()) return;
    cheats::CHALLENGE c;
    doc.ReadHeader(c);
    // The callbacks are empty because only the reading matters: each step runs as the Open command
    // runs it and raises when it refuses, while the values are dropped.
    doc.ForEachStartupItem([](std::int32_t, std::int32_t) {});
    (void)doc.StartupTrinkets();
    doc.ForEachCheat([](const std::string&) {}, [](std::size_t, double) {},
                     [](const std::string&) {});
    doc.ForEachPill([](std::int32_t, std::uint32_t) {});
    doc.ForEachStat([](std::int32_t, std::int32_t) {});
    doc.ReadPools(c);
    (void)doc.Seed();
    (void)doc.Color();
    (void)doc.Skin();
}

void ReadPools(const std::string& path) { (void)cheats::ReadPoolsFile(path); }

void ReadLayout(const std::string& path) { (void)floors::ReadFloorLayoutFile(path); }

void ReadCheats(const std::string& path) {
    cheats::CheatMapType map;
    std::vector<cheats::CheatTreeNode> tree;
    // The map and tree are locals, filled and then thrown away; a refusal can come from reading
    // the bytes or from parsing them.
    cheats::ReadCheatDocument(cheats::ReadCheatFileBytes(path), map, tree);
}

void ReadSettingsFile(const std::string& path) {
    // The same ReadSettings that the host uses reads the profile file, so a refusal here matches
    // one at start-up.
    const quorvane::TIniFile ini(path);
    (void)ReadSettings(ini);
}

void ReadDescriptions(const std::string& path) {
    std::string original, fixed;
    // Both description texts are discarded; only whether the read raises matters.
    info::ReadItemDescriptions(path, original, fixed);
}

// The Replace commands copy the chosen save over the game's.
void ReadSave(const std::string& path) {
    std::string error;
    // The copy goes beside the source, for example a.sav to a.sav.copy, and a failed copy's error
    // text becomes the exception that RunDoorSwitch prints after "refused: ".
    if (!saves::CopySave(path, path + ".copy", true, &error)) throw std::runtime_error(error);
}

// LoadFile: the file's lines, as the reply to the movie.
void ReadMovieFile(const std::string& path) {
    std::string text, error;
    if (!win::LoadText(path, text, &error)) throw std::runtime_error(error);
    // A file that loads but whose reply would exceed one movie message's payload is refused as
    // well.
    if (!quorvane::LoadFileReply(text, flash::peer::kMaxPayload))
        throw std::runtime_error("the reply would be longer than a movie message");
}

// This order is the order "--doors" lists the doors and "--read-door" searches them, so a repeated
// name would only ever reach its first row.
constexpr FileDoor kFileDoors[] = {
    {"challenge", cheats::kMaxXmlFileBytes, &ReadChallenge},
    {"pools", cheats::kMaxXmlFileBytes, &ReadPools},
    {"layout", floors::kMaxFloorLayoutBytes, &ReadLayout},
    {"cheats", cheats::kMaxCheatFileBytes, &ReadCheats},
    {"settings", quorvane::kMaxProfileFileBytes, &ReadSettingsFile},
    {"descriptions", info::kMaxDescriptionBytes, &ReadDescriptions},
    {"save", saves::kMaxSaveBytes, &ReadSave},
    {"movie-file", win::kMaxTextFileBytes, &ReadMovieFile},
};

}  // namespace

// The span views the static array, so it stays valid for the whole run.
std::span<const FileDoor> FileDoors() { return kFileDoors; }

std::optional<int> RunDoorSwitch(int argc, char** argv) {
    // The switch must be the only argument; anything added after it falls through to the other
    // checks.
    if (argc == 2 && std::strcmp(argv[1], "--doors") == 0) {
        for (const RequestKind& kind : RequestKinds())
            std::printf("request %.*s %d\n", static_cast<int>(kind.name.size()), kind.name.data(),
                        kind.arguments);
        for (const FileDoor& door : kFileDoors)
            std::printf("file %.*s %zu\n", static_cast<int>(door.name.size()), door.name.data(),
                        door.bound);
        return 0;
    }
    // The switch needs exactly a door name and a path after it.
    if (argc == 4 && std::strcmp(argv[1], "--read-door") == 0) {
        for (const FileDoor& door : kFileDoors) {
            // The name must match exactly, with case and length counted.
            if (door.name != argv[2]) continue;
            try {
                door.read(argv[3]);
                std::printf("read\n");
            } catch (const std::exception& e) {
                std::printf("refused: %s\n", e.what());
            }
            return 0;
        }
        std::fprintf(stderr, "no file door %s\n", argv[2]);
        return 2;
    }
    return std::nullopt;
}

}  // namespace shell
