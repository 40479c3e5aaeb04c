#pragma once
// Reading a challenge file (.tovk). The Open command applies each accepted part as it reads it,
// so the parts are offered one by one: every entry of a part is handed over as soon as it is
// converted, and an error (a missing attribute, a number out of range, a list past the limits)
// stops the reading there with what came before already handed over.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cheats/core/challenge.h"

namespace cheats {

class ChallengeDocument {
  public:
    // Reads and parses the whole file. Raises quorvane::XmlError naming the file when it
    // cannot be read or is not well-formed XML.
    static ChallengeDocument FromFile(const std::string& path);
    // The same for a file's bytes; name is what messages call the file.
    static ChallengeDocument FromBytes(std::string_view bytes, const std::string& name);

    ChallengeDocument(ChallengeDocument&&) noexcept;
    ChallengeDocument& operator=(ChallengeDocument&&) noexcept;
    ~ChallengeDocument();

    // Whether the root element is named exactly "challenge". Files with any other root are
    // ignored.
    bool IsChallenge() const;

    // Name, Author and Description (unescaped, whole) and Flags from their elements; an absent
    // element leaves its field as it is.
    void ReadHeader(CHALLENGE& challenge) const;

    // Whether the root has a child of that name.
    bool Has(std::string_view element) const;

    // Each returns false, without calling anything, when its element is absent.

    // startupItems: (id, count) of each child in order.
    bool ForEachStartupItem(
        const std::function<void(std::int32_t id, std::int32_t count)>& item) const;
    // startupTrinkets: the index of its first and second child. Raises quorvane::XmlError when
    // it has fewer than two.
    std::optional<std::pair<std::int32_t, std::int32_t>> StartupTrinkets() const;
    // cheats: for each child its name, then each of its children's value with the position,
    // then the name again once its values are through.
    bool ForEachCheat(const std::function<void(const std::string& name)>& cheat,
                      const std::function<void(std::size_t position, double value)>& value,
                      const std::function<void(const std::string& name)>& cheatDone) const;
    // pills and stats: (id, value) of each child in order, ids not yet checked.
    bool ForEachPill(const std::function<void(std::int32_t id, std::uint32_t value)>& pill) const;
    bool ForEachStat(const std::function<void(std::int32_t id, std::int32_t value)>& stat) const;
    // pools: the items of each pool with an id from 1 to 10, appended to Pools.
    bool ReadPools(CHALLENGE& challenge) const;
    // seed and skin: their number; color: its value.
    std::optional<std::int32_t> Seed() const;
    std::optional<std::int32_t> Color() const;
    std::optional<std::int32_t> Skin() const;

  private:
    struct Impl;
    explicit ChallengeDocument(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace cheats
