#pragma once
// The movie's ten item pools: the get and set call texts, reading a pool reply, and the pools
// file (.tvkpol).

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cheats {

inline constexpr int kPoolCount = 10;

using PoolList = std::vector<std::int32_t>;
using PoolSet = std::array<PoolList, kPoolCount>;

// externalCallBackGetPool with pool k (1 to 10).
std::string GetPoolCallText(int k);
// externalCallBackSetPool with pool k and the ids at positions 0, 1, 2, ...
std::string SetPoolCallText(int k, const PoolList& ids);

// The ids of a pool reply, or none when its root is not an array. Raises quorvane::XmlError
// for a reply that is not XML or an entry without a child, quorvane::EConvertError for an
// item text that is no number (or does not fit 32 bits), ChallengeLimitError for more entries
// than a pool may hold.
std::optional<PoolList> ReadPoolReply(std::string_view reply);

// The pools file for the ten lists.
std::string PoolsFileText(const PoolSet& pools);

// A well-formed XML file that is no pools file: its root is not "pools".
class PoolsFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The ten lists of a pools file. Raises PoolsFileError naming the file when its root is not
// "pools" (a floor layout or a challenge holds no pools, and loading one must not empty the
// game's), quorvane::XmlError naming the file when it cannot be read or is not well-formed
// XML, quorvane::EConvertError for an id that is missing or no integer, ChallengeLimitError
// for a pool longer than the limit.
PoolSet ReadPoolsFile(const std::string& path);
// The same for the file's bytes; name is used in messages.
PoolSet ReadPoolsText(std::string_view bytes, const std::string& name);

// The name "Save to file" writes under: ".tvkpol" appended unless the name already ends in it.
std::string PoolsFileName(const std::string& chosen);

}  // namespace cheats
