#pragma once
// The doors where outside input enters the host, as tables the door tests walk: the movie's
// request kinds (the request table) and the files the host reads for a user or the movie, one
// row per reader. Each reader checks its own bound; the row names it.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct RequestKind {
    std::string_view name;
    int arguments;
};

// The rows of the request table, in its order.
std::vector<RequestKind> RequestKinds();

struct FileDoor {
    std::string_view name;
    std::size_t bound;  // bytes: a larger file is refused before it is parsed
    // Reads the file as the host does when it opens one of this kind; raises on a refusal.
    void (*read)(const std::string& path);
};

std::span<const FileDoor> FileDoors();

// The door tests' switches, taken before anything else starts: "--doors" lists the request
// kinds ("request NAME ARGUMENTS") and the file doors ("file NAME BOUND"), one a line; "--read-door
// NAME PATH" reads PATH with that door's reader and says "read" or "refused: WHY". Nothing when the
// arguments hold neither.
std::optional<int> RunDoorSwitch(int argc, char** argv);

}  // namespace shell
