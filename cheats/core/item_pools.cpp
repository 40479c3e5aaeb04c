/*
 * Builds the movie call texts that read and replace one of the ten item pools, parses the movie's
 * reply to a pool read, and writes and reads the pools file. Pool k runs from 1 to 10 in the call
 * texts and the file ids, and is stored at index k - 1 of a PoolSet. A reply or a file may hold at
 * most kMaxChallengeListEntries items per list, and the file reader also caps the number of pool
 * elements.
 */
#include "cheats/core/item_pools.h"

#include <exception>

#include "base/movie_bridge.h"
#include "base/xml_writing.h"
#include "cheats/core/challenge.h"
#include "cheats/core/xml_files.h"

namespace cheats {

using quorvane::FormatInt;

std::string GetPoolCallText(int k) {
    return quorvane::CallText("externalCallBackGetPool", {quorvane::NumberValue(k)});
}

std::string SetPoolCallText(int k, const PoolList& ids) {
    std::vector<std::string> values;
    values.reserve(ids.size());
    for (const std::int32_t id : ids) values.push_back(quorvane::NumberValue(id));
    return quorvane::CallText("externalCallBackSetPool",
                              {quorvane::NumberValue(k), quorvane::ArrayValue(values)});
}

std::string PoolsFileText(const PoolSet& pools) {
    quorvane::XmlLines x;
    x.Open("pools", {{"xmlns", "0"}});
    for (std::size_t k = 0; k < pools.size(); ++k) {
        const PoolList& pool = pools[k];
        // Each of the ten pools is written with its 1-based id, empty ones included; an empty pool
        // writes no items and takes no Close.
        x.OpenOrEmpty("pool", {{"id", FormatInt(static_cast<long long>(k + 1))}}, !pool.empty());
        if (pool.empty()) continue;
        for (const std::int32_t id : pool) x.Empty("item", {{"id", FormatInt(id)}});
        x.Close();
    }
    return x.Finish();
}

std::string PoolsFileName(const std::string& chosen) {
    return quorvane::WithExtension(chosen, ".tvkpol");
}

namespace {

// Lowers only A to Z, so element names compare without regard to ASCII case, whatever the locale.
std::string AsciiLower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

std::optional<PoolList> ReadPoolReply(std::string_view reply) {
    // Entry by entry: a reply's tree costs many times its text, and the movie's reply may be
    // far longer than a pool can be.
    bool isArray = false;
    PoolList ids;
    // The first entry that breaks the reply, raised once the whole text proved to be XML.
    std::exception_ptr refused;
    quorvane::StreamXmlChildren(
        reply,
        [&](quorvane::XmlNode root) {
            // isArray keeps the result of the root-name check; a reply whose root is not an array
            // gives nullopt below.
            isArray = AsciiLower(root.Name()) == "array";
            return isArray;
        },
        [&](quorvane::XmlNode entry) {
            try {
                const quorvane::XmlNode value = entry.FirstChild();
                if (!value)
                    throw quorvane::XmlError("A pool entry <" + entry.Name() + "> holds no value");
                // Entries whose child is not a number element are skipped and do not count against
                // the limit.
                if (!value.IsElement() || AsciiLower(value.Name()) != "number") return true;
                if (ids.size() >= kMaxChallengeListEntries)
                    throw ChallengeLimitError("The pool holds more than " +
                                              std::to_string(kMaxChallengeListEntries) + " items");
                ids.push_back(quorvane::TruncToInt(quorvane::ParseFloat(value.Text())));
                return true;
            } catch (...) {
                refused = std::current_exception();
                return false;
            }
        },
        quorvane::kListReplyLimits);
    if (refused) std::rethrow_exception(refused);
    if (!isArray) return std::nullopt;
    return ids;
}

PoolSet ReadPoolsText(std::string_view bytes, const std::string& name) {
    const quorvane::XmlDocument doc = ParseXmlFile(bytes, name);
    PoolSet pools;
    if (doc.Root().Name() != "pools")
        throw PoolsFileError(XmlFileMessage(
            name, doc.Root(),
            "this is no pools file: its root element is <" + doc.Root().Name() + ">, not <pools>"));
    // Reads an element's id attribute as a 32-bit integer and raises conversion errors again with
    // the file name and the node added.
    auto id = [&](const quorvane::XmlNode& node) {
        const auto text = node.Attribute("id");
        if (!text)
            throw quorvane::EConvertError(
                XmlFileMessage(name, node, "<" + node.Name() + "> has no attribute id"));
        try {
            return ChallengeInt32(*text);
        } catch (const quorvane::EConvertError& e) {
            throw quorvane::EConvertError(XmlFileMessage(name, node, e.what()));
        }
    };
    // The count passed is the size the list would reach, so a list of exactly the limit is allowed
    // and one more raises.
    auto limit = [&](const quorvane::XmlNode& node, std::size_t count, const char* what) {
        if (count > kMaxChallengeListEntries)
            throw ChallengeLimitError(XmlFileMessage(
                name, node, "more than " + std::to_string(kMaxChallengeListEntries) + " " + what));
    };
    std::size_t entries = 0;
    for (const quorvane::XmlNode pool : doc.Root().ChildElements()) {
        // Every pool element counts toward this limit, even one skipped below because its id is
        // outside 1 to 10.
        limit(pool, ++entries, "pools");
        const std::int32_t p = id(pool);
        if (p < 1 || p > kPoolCount) continue;  // with its items
        // Example: id 3 fills pools[2]. A repeated id appends to the same list instead of
        // replacing it.
        PoolList& list = pools[static_cast<std::size_t>(p - 1)];
        for (const quorvane::XmlNode item : pool.ChildElements()) {
            limit(item, list.size() + 1, "items in a pool");
            list.push_back(id(item));
        }
    }
    return pools;
}

PoolSet ReadPoolsFile(const std::string& path) {
    return ReadPoolsText(ReadXmlFileBytes(path), path);
}

}  // namespace cheats
