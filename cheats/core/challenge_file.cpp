/*
 * Reads a parsed challenge file part by part through ChallengeDocument, whose private Impl holds
 * the file name and the parsed XML tree. Every reader finds its part as the first root child of
 * that name and converts attributes through Impl. A missing attribute or bad number therefore
 * becomes an EConvertError, and a list past the limits becomes a ChallengeLimitError, each naming
 * the file and element. Callbacks receive each entry as soon as it is converted, so a failure
 * leaves the earlier entries delivered.
 */
#include "cheats/core/challenge_file.h"

#include "base/movie_bridge.h"
#include "base/xml_reader.h"
#include "cheats/core/xml_files.h"

namespace cheats {

using quorvane::EConvertError;
using quorvane::XmlDocument;
using quorvane::XmlError;
using quorvane::XmlNode;

// name is used only in messages, while doc is the whole parsed file that every reader consults.
struct ChallengeDocument::Impl {
    std::string name;
    XmlDocument doc;

    // An absent element yields a null XmlNode, which tests false in the callers.
    XmlNode Element(std::string_view element) const {
        // The first child of that exact name counts.
        for (const XmlNode child : doc.Root().ChildElements())
            if (child.Name() == element) return child;
        return XmlNode();
    }

    // Being noreturn lets Attribute and Convert end without a return after calling it.
    [[noreturn]] void Fail(const XmlNode& node, const std::string& what) const {
        throw EConvertError(XmlFileMessage(name, node, what));
    }

    std::string Attribute(const XmlNode& node, std::string_view attribute) const {
        if (auto v = node.Attribute(attribute)) return std::move(*v);
        Fail(node, "<" + node.Name() + "> has no attribute " + std::string(attribute));
    }

    // Catches the conversion's EConvertError and raises a new one that adds the file and element
    // to its message.
    template <typename F>
    auto Convert(const XmlNode& node, std::string_view attribute, F convert) const {
        const std::string text = Attribute(node, attribute);
        try {
            return convert(text);
        } catch (const EConvertError& e) {
            Fail(node, e.what());
        }
    }
    std::int32_t Int(const XmlNode& node, std::string_view attribute) const {
        return Convert(node, attribute, [](const std::string& t) { return ChallengeInt32(t); });
    }
    std::uint32_t UInt(const XmlNode& node, std::string_view attribute) const {
        return Convert(node, attribute, [](const std::string& t) { return ChallengeUInt32(t); });
    }
    double Double(const XmlNode& node, std::string_view attribute) const {
        return Convert(node, attribute, [](const std::string& t) { return ChallengeDouble(t); });
    }

    // Callers pass the count including the entry about to be handed over, so the first entry past
    // the limit is never delivered.
    void Limit(const XmlNode& node, std::size_t count, std::size_t limit, const char* what) const {
        if (count > limit)
            throw ChallengeLimitError(XmlFileMessage(
                name, node, std::string("more than ") + std::to_string(limit) + " " + what));
    }
};

ChallengeDocument::ChallengeDocument(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// These are defaulted here, where Impl is complete, because destroying or assigning a
// unique_ptr<Impl> needs the full type.
ChallengeDocument::ChallengeDocument(ChallengeDocument&&) noexcept = default;
ChallengeDocument& ChallengeDocument::operator=(ChallengeDocument&&) noexcept = default;
ChallengeDocument::~ChallengeDocument() = default;

ChallengeDocument ChallengeDocument::FromFile(const std::string& path) {
    return FromBytes(ReadXmlFileBytes(path), path);
}

ChallengeDocument ChallengeDocument::FromBytes(std::string_view bytes, const std::string& name) {
    return ChallengeDocument(std::make_unique<Impl>(Impl{name, ParseXmlFile(bytes, name)}));
}

// The comparison is case-sensitive: a root named "Challenge" does not count.
bool ChallengeDocument::IsChallenge() const { return impl_->doc.Root().Name() == "challenge"; }

bool ChallengeDocument::Has(std::string_view element) const {
    return static_cast<bool>(impl_->Element(element));
}

void ChallengeDocument::ReadHeader(CHALLENGE& c) const {
    if (const XmlNode n = impl_->Element("challengename")) c.Name = UnescapeChallengeText(n.Text());
    if (const XmlNode n = impl_->Element("author")) c.Author = UnescapeChallengeText(n.Text());
    if (const XmlNode n = impl_->Element("description"))
        c.Description = UnescapeChallengeText(n.Text());
    // The text is read as a signed number and its bits kept, so "-1" sets every flag bit.
    if (const XmlNode n = impl_->Element("flags")) {
        try {
            c.Flags = static_cast<std::uint32_t>(ChallengeInt32(n.Text()));
        } catch (const EConvertError& e) {
            impl_->Fail(n, e.what());
        }
    }
}

bool ChallengeDocument::ForEachStartupItem(
    const std::function<void(std::int32_t, std::int32_t)>& item) const {
    const XmlNode list = impl_->Element("startupItems");
    if (!list) return false;
    std::size_t entries = 0;
    std::size_t copies = 0;
    for (const XmlNode child : list.ChildElements()) {
        // The entry limit is checked before the attributes are converted.
        impl_->Limit(child, ++entries, kMaxChallengeListEntries, "starting item entries");
        const std::int32_t id = impl_->Int(child, "id");
        const std::int32_t count = impl_->Int(child, "count");
        // Zero or negative counts add no copies but are still handed to the callback.
        if (count > 0) copies += static_cast<std::size_t>(count);
        impl_->Limit(child, copies, kMaxChallengeItems, "starting items");
        item(id, count);
    }
    return true;
}

std::optional<std::pair<std::int32_t, std::int32_t>> ChallengeDocument::StartupTrinkets() const {
    const XmlNode list = impl_->Element("startupTrinkets");
    if (!list) return std::nullopt;
    // Children after the second are ignored. Too few children raise XmlError, not the
    // EConvertError that the other readers raise.
    const XmlNode first = list.ChildElementAt(0);
    const XmlNode second = list.ChildElementAt(1);
    if (!first || !second)
        throw XmlError(XmlFileMessage(impl_->name, list, "<startupTrinkets> needs two children"));
    const std::int32_t t1 = impl_->Int(first, "index");
    const std::int32_t t2 = impl_->Int(second, "index");
    return std::pair{t1, t2};
}

bool ChallengeDocument::ForEachCheat(
    const std::function<void(const std::string&)>& cheat,
    const std::function<void(std::size_t, double)>& value,
    const std::function<void(const std::string&)>& cheatDone) const {
    const XmlNode list = impl_->Element("cheats");
    if (!list) return false;
    std::size_t cheats = 0;
    std::size_t values = 0;
    for (const XmlNode child : list.ChildElements()) {
        // Both limits count over the whole cheats list, so the values limit is a total across all
        // cheats, not a per-cheat figure.
        impl_->Limit(child, ++cheats, kMaxChallengeListEntries, "cheats");
        const std::string name = impl_->Attribute(child, "name");
        cheat(name);
        std::size_t position = 0;
        // The position comes from order alone: every child element counts whatever its tag, and
        // its id attribute is never read.
        for (const XmlNode edit : child.ChildElements()) {
            impl_->Limit(edit, ++values, kMaxChallengeListEntries, "edit values");
            value(position++, impl_->Double(edit, "value"));
        }
        cheatDone(name);
    }
    return true;
}

bool ChallengeDocument::ForEachPill(
    const std::function<void(std::int32_t, std::uint32_t)>& pill) const {
    const XmlNode list = impl_->Element("pills");
    if (!list) return false;
    std::size_t entries = 0;
    for (const XmlNode child : list.ChildElements()) {
        impl_->Limit(child, ++entries, kMaxChallengeListEntries, "pills");
        const std::int32_t id = impl_->Int(child, "id");
        pill(id, impl_->UInt(child, "value"));
    }
    return true;
}

bool ChallengeDocument::ForEachStat(
    const std::function<void(std::int32_t, std::int32_t)>& stat) const {
    const XmlNode list = impl_->Element("stats");
    if (!list) return false;
    std::size_t entries = 0;
    for (const XmlNode child : list.ChildElements()) {
        impl_->Limit(child, ++entries, kMaxChallengeListEntries, "stats");
        const std::int32_t id = impl_->Int(child, "id");
        stat(id, impl_->Int(child, "value"));
    }
    return true;
}

bool ChallengeDocument::ReadPools(CHALLENGE& c) const {
    const XmlNode list = impl_->Element("pools");
    if (!list) return false;
    std::size_t entries = 0;
    for (const XmlNode pool : list.ChildElements()) {
        impl_->Limit(pool, ++entries, kMaxChallengeListEntries, "pools");
        const std::int32_t id = impl_->Int(pool, "id");
        // A skipped pool has still been counted against the pools limit, and its id must still
        // convert.
        if (id < 1 || id > 10) continue;  // with all its items
        std::vector<std::int32_t>& items = c.Pools[static_cast<std::size_t>(id - 1)];
        for (const XmlNode item : pool.ChildElements()) {
            // A repeated pool id appends to the same vector, and the limit counts items already
            // stored there, including any from before this call.
            impl_->Limit(item, items.size() + 1, kMaxChallengeListEntries, "items in a pool");
            items.push_back(impl_->Int(item, "id"));
        }
    }
    return true;
}

std::optional<std::int32_t> ChallengeDocument::Seed() const {
    const XmlNode n = impl_->Element("seed");
    if (!n) return std::nullopt;
    // A present element whose number is missing or invalid raises rather than returning nullopt.
    return impl_->Int(n, "number");
}

std::optional<std::int32_t> ChallengeDocument::Color() const {
    const XmlNode n = impl_->Element("color");
    if (!n) return std::nullopt;
    return impl_->Int(n, "value");
}

std::optional<std::int32_t> ChallengeDocument::Skin() const {
    const XmlNode n = impl_->Element("skin");
    if (!n) return std::nullopt;
    return impl_->Int(n, "number");
}

}  // namespace cheats
