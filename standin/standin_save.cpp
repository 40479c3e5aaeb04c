#include "standin/standin_save.h"

#include <bit>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/win/win_paths.h"
#include "saves/core/save_store.h"
#include "standin/standin_values.h"

namespace standin {

// A local shared object as the Flash player stores it; every number is big-endian.
//   offset 0   0x00 0xBF
//          2   4 bytes: the length of the rest of the file (its size - 6)
//          6   "TCSO"
//         10   0x00 0x04 0x00 0x00 0x00 0x00
//         16   2 bytes: the length of the object's name; from 18 the name in ASCII
//   then       0x00 0x00 0x00 and the AMF version (0: AMF0, the only one read here)
//   then each property: 2 bytes of key length, the key, an AMF0 value, one 0x00 byte.
// AMF0 values read and kept: 0x00 number (an 8-byte double), 0x01 boolean (1 byte),
// 0x02 string (2 bytes of length, the bytes), 0x05 null, 0x06 undefined.

namespace {

constexpr std::string_view kMagic("\x00\xBF", 2);
constexpr std::string_view kTag = "TCSO";
constexpr std::string_view kPad("\x00\x04\x00\x00\x00\x00", 6);
constexpr std::size_t kHeaderSize = 18;  // up to the name
// The stand-in's saves are a few dozen bytes; a real game save is larger but still small.
constexpr std::size_t kMaxBytes = 1u << 20;
// Where the stand-in puts its save when the store holds no folder yet; the player names its
// folder by chance, so any name does.
constexpr const char* kFolderName = "STANDIN0";
constexpr std::string_view kRunsKey = "runs";

enum : unsigned char {
    kNumber = 0x00,
    kBoolean = 0x01,
    kString = 0x02,
    kNull = 0x05,
    kUndef = 0x06
};

// A forward-only cursor whose Take and U8 do no bounds checks of their own, so every caller calls
// Has first with the full count it is about to read.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool Has(std::size_t n) const { return bytes_.size() - pos_ >= n; }
    bool AtEnd() const { return pos_ == bytes_.size(); }
    std::size_t Pos() const { return pos_; }
    std::string_view Take(std::size_t n) {
        const std::string_view s = bytes_.substr(pos_, n);
        pos_ += n;
        return s;
    }
    unsigned U8() { return static_cast<unsigned char>(bytes_[pos_++]); }
    // The high byte is read into its own variable because the two reads in one expression would
    // have no guaranteed order.
    unsigned U16() {
        const unsigned hi = U8();
        return hi << 8 | U8();
    }

  private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

void PutU16(std::string& out, std::size_t v) {
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
}

void PutU32(std::string& out, std::size_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// Writes the marker byte and then the double's bits, most significant byte first, so the result is
// always 9 bytes long, which is exactly the size Number accepts.
std::string NumberBytes(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    std::string out(1, static_cast<char>(kNumber));
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((bits >> shift) & 0xFF);
    return out;
}

}  // namespace

std::optional<double> SharedObject::Number(std::string_view key) const {
    for (const SolEntry& e : entries) {
        if (e.key != key) continue;
        // A key that exists but does not hold a number ends the search at once instead of looking
        // for a later duplicate.
        if (e.value.size() != 9 || static_cast<unsigned char>(e.value[0]) != kNumber)
            return std::nullopt;
        std::uint64_t bits = 0;
        for (int i = 1; i <= 8; ++i) bits = bits << 8 | static_cast<unsigned char>(e.value[i]);
        const double v = std::bit_cast<double>(bits);
        // An infinite or NaN count is treated as unread, so Open falls back to zero runs.
        if (!std::isfinite(v)) return std::nullopt;
        return v;
    }
    return std::nullopt;
}

// An existing key is replaced in place so the property order of a file that was read survives a
// rewrite, and a new key goes at the end.
void SharedObject::SetNumber(std::string_view key, double value) {
    for (SolEntry& e : entries) {
        if (e.key == key) {
            e.value = NumberBytes(value);
            return;
        }
    }
    entries.push_back({std::string(key), NumberBytes(value)});
}

std::optional<SharedObject> ReadSharedObject(std::string_view bytes, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<SharedObject> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (bytes.size() < kHeaderSize) return fail("too short for a shared object");
    // The fixed header fields are checked before Reader starts, because the size check above
    // already guarantees that these 16 bytes exist.
    if (bytes.substr(0, 2) != kMagic || bytes.substr(6, 4) != kTag || bytes.substr(10, 6) != kPad)
        return fail("no shared-object header");
    Reader in(bytes);
    in.Take(2);
    const std::size_t high = in.U16();
    // The length covers everything after its own field, so a stored length of 48 requires a
    // 54-byte file.
    const std::size_t length = high << 16 | in.U16();
    if (length != bytes.size() - 6) return fail("the length in its header is not its size");
    // Steps past the tag and padding, which were already checked at the top.
    in.Take(10);
    SharedObject object;
    const std::size_t nameLength = in.U16();
    if (!in.Has(nameLength + 4)) return fail("cut short after its header");
    object.name = std::string(in.Take(nameLength));
    if (in.Take(4) != std::string_view("\x00\x00\x00\x00", 4)) return fail("not written in AMF0");
    while (!in.AtEnd()) {
        if (!in.Has(2)) return fail("a property cut short");
        const std::size_t keyLength = in.U16();
        if (!in.Has(keyLength)) return fail("a property name cut short");
        SolEntry entry;
        entry.key = std::string(in.Take(keyLength));
        if (!in.Has(1)) return fail("a property without a value");
        const std::size_t start = in.Pos();
        const unsigned marker = in.U8();
        std::size_t size = 0;
        switch (marker) {
            case kNumber:
                size = 8;
                break;
            case kBoolean:
                size = 1;
                break;
            case kString:
                if (!in.Has(2)) return fail("a string cut short");
                size = in.U16();
                break;
            case kNull:
            case kUndef:
                break;
            default:
                return fail("a value of AMF0 kind " + std::to_string(marker) +
                            ", which the stand-in does not read");
        }
        // Reserves room for the payload and the closing zero byte, so the U8 below stays in range.
        if (!in.Has(size + 1)) return fail("a value cut short");
        in.Take(size);
        // The stored value runs from the marker through the payload, so a number entry is 9 bytes
        // long.
        entry.value = std::string(bytes.substr(start, in.Pos() - start));
        if (in.U8() != 0) return fail("a property without its closing byte");
        object.entries.push_back(std::move(entry));
    }
    return object;
}

std::string WriteSharedObject(const SharedObject& object) {
    std::string body;
    body += kTag;
    body += kPad;
    PutU16(body, object.name.size());
    body += object.name;
    body.append(4, '\0');  // AMF0
    for (const SolEntry& e : object.entries) {
        PutU16(body, e.key.size());
        body += e.key;
        body += e.value;
        body += '\0';
    }
    std::string out(kMagic);
    // The length is the size of the body alone, which is the file size minus 6, the value that
    // ReadSharedObject checks.
    PutU32(out, body.size());
    return out + body;
}

bool ValidSaveName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

void MovieSave::Open(const std::string& name) {
    // Close resets every field, so no problem text, path or count carries over from an earlier
    // open.
    Close();
    open_ = true;
    name_ = name;
    if (!ValidSaveName(name)) {
        problem_ = name.empty() ? "the host gave no save name"
                                : "the host's save name \"" + name + "\" is no file name";
        return;
    }
    const std::string store = saves::StoreFolder();
    if (store.empty()) {
        problem_ = "no application-data folder is known";
        return;
    }
    const std::string file = name + ".sol";
    // Where the host's save commands look; a store without a folder yet gets one.
    const auto found = saves::SavePath(store, file);
    // With no existing save the file goes under a made-up folder, which CountRun creates when it
    // first writes.
    path_ = found ? *found : store + "/" + kFolderName + "/localhost/" + file;

    std::error_code ec;
    // An existence check that itself fails counts as found, so the read below is attempted, and if
    // that read fails, writable_ stays false and the file is never overwritten.
    found_ = std::filesystem::exists(std::filesystem::path(path_), ec) || ec;
    object_.name = name;
    if (!found_) {
        // A missing file is a new save starting at zero runs, writable once CountRun makes its
        // folder.
        writable_ = true;
        return;
    }
    std::string bytes, error;
    bool truncated = false;
    if (!win::ReadFileHead(path_, kMaxBytes, bytes, &truncated, &error)) {
        problem_ = error;
        return;
    }
    if (truncated) {
        problem_ = "too large for a shared object";
        return;
    }
    auto object = ReadSharedObject(bytes, &error);
    if (!object) {
        problem_ = error;
        return;
    }
    // A file that holds another object's name is left untouched, because writable_ stays false.
    if (object->name != name) {
        problem_ = "it holds the object \"" + object->name + "\", not \"" + name + "\"";
        return;
    }
    object_ = std::move(*object);
    runsRead_ = object_.Number(kRunsKey);
    runs_ = runsRead_.value_or(0);
    writable_ = true;
}

// The count goes up in memory even if the write then fails, and a successful write clears the
// problem left by an earlier attempt.
void MovieSave::CountRun() {
    if (!open_ || !writable_) return;
    runs_ += 1;
    object_.SetNumber(kRunsKey, runs_);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
    std::string error;
    if (ec) {
        problem_ = "could not make its folder: " + ec.message();
    } else if (!win::ReplaceFileContents(path_, WriteSharedObject(object_), &error)) {
        problem_ = error;
    } else {
        problem_.clear();
    }
}

std::string MovieSave::FileLine() const {
    if (!open_) return "Save: none yet";
    return "Save: " + (path_.empty() ? std::string("none") : path_);
}

// For example, a file read with 3 runs shows "Read: runs 3; runs now 3" at first, and after one
// CountRun it shows "runs now 4".
std::string MovieSave::StateLine() const {
    if (!open_) return {};
    if (!writable_) {
        if (!found_) return "Not saving: " + problem_;
        return "Could not read it (" + problem_ + "); it is kept as it is and nothing is saved";
    }
    std::string line = runsRead_ ? "Read: runs " + NumberText(*runsRead_)
                                 : std::string(found_ ? "Read: no run count" : "New save");
    line += "; runs now " + NumberText(runs_);
    if (!problem_.empty()) line += "; not written: " + problem_;
    return line;
}

}  // namespace standin
