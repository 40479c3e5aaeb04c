// The calls of the host the stand-in movie answers: one handler per function name, as the
// game's movie has them.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/movie_bridge.h"
#include "items/core/item_table.h"
#include "standin/standin_movie_class.h"

namespace standin {

namespace {

// Record keeps only the latest 12 call lines, dropping the oldest from the front.
constexpr std::size_t kMaxCalls = 12;
// DisplayTextInfo keeps at most 8 texts, dropping the oldest.
constexpr std::size_t kMaxTexts = 8;

// A missing argument gives nullopt; a present one is whatever NumberOf makes of it, which may also
// be empty.
std::optional<double> Arg(const Invoke& call, std::size_t i) {
    if (i >= call.args.size()) return std::nullopt;
    return NumberOf(call.args[i]);
}

// A whole number argument within a sane range, truncated toward zero.
std::optional<int> IntArg(const Invoke& call, std::size_t i) {
    const auto v = Arg(call, i);
    // Non-finite values and magnitudes above 1e9 are refused so the cast to int cannot overflow;
    // 7.9 gives 7 and -2.7 gives -2.
    if (!v || !std::isfinite(*v) || std::abs(*v) > 1e9) return std::nullopt;
    return static_cast<int>(std::trunc(*v));
}

// A text that ParseNumber accepts goes out as a number value, anything else as an escaped string
// value.
std::string NumberOrText(const std::string& text) {
    const auto n = ParseNumber(text);
    return n ? quorvane::NumberValue(*n) : quorvane::StringValueEscaped(text);
}

}  // namespace

// One handler per function of the game's movie, named as it is; each returns the call's
// result as a value text.
struct StandInCalls {
    static std::string DisplayTextInfo(StandInMovie& m, const Invoke& call);
    static std::string ExternalCallBackFunction(StandInMovie& m, const Invoke& call);
    static std::string ExternalCallBackTrinkets(StandInMovie& m, const Invoke& call);
    static std::string ExternalCallBackReroll(StandInMovie& m, const Invoke& call);
    static std::string ExternalCallBackRerolld20(StandInMovie& m, const Invoke& call);
    static std::string ExternalChangeBackground(StandInMovie& m, const Invoke& call);
    static std::string ExternalCallBackSetColor(StandInMovie& m, const Invoke& call);
    static std::string ExternalCallBackSetGlobal(StandInMovie& m, const Invoke& call);
    static std::string ExternalCallBackGetDmgDo(StandInMovie& m, const Invoke& call);
    static std::string ExternalCallBackGetBallItems(StandInMovie& m, const Invoke& call);
    static std::string ExternalCallBackSetUps(StandInMovie& m, const Invoke& call);
    static std::string ExternalCallBackSetPool(StandInMovie& m, const Invoke& call);
    static std::string ExternalCallBackGetPool(StandInMovie& m, const Invoke& call);
    static std::string ExternalCallBackRoomTeleport(StandInMovie& m, const Invoke& call);
    static std::string ExternalCallBackFloorTeleport(StandInMovie& m, const Invoke& call);
    static std::string ExternalCallBackSetFloorLayout(StandInMovie& m, const Invoke& call);
    static std::string ExternalCallBackStats(StandInMovie& m, const Invoke& call);
};

namespace {

struct CallRow {
    std::string_view name;
    std::string (*handler)(StandInMovie&, const Invoke&);
};

// Compared exactly, as the movie's functions are named; the first match runs.
constexpr CallRow kCalls[] = {
    {"displayTextInfo", &StandInCalls::DisplayTextInfo},
    {"externalCallBackFunction", &StandInCalls::ExternalCallBackFunction},
    {"externalCallBackTrinkets", &StandInCalls::ExternalCallBackTrinkets},
    {"externalCallBackReroll", &StandInCalls::ExternalCallBackReroll},
    {"externalCallBackRerolld20", &StandInCalls::ExternalCallBackRerolld20},
    {"externalChangeBackground", &StandInCalls::ExternalChangeBackground},
    {"externalCallBackSetColor", &StandInCalls::ExternalCallBackSetColor},
    {"externalCallBackSetGlobal", &StandInCalls::ExternalCallBackSetGlobal},
    {"externalCallBackGetDmgDo", &StandInCalls::ExternalCallBackGetDmgDo},
    {"externalCallBackGetBallItems", &StandInCalls::ExternalCallBackGetBallItems},
    {"externalCallBackSetUps", &StandInCalls::ExternalCallBackSetUps},
    {"externalCallBackSetPool", &StandInCalls::ExternalCallBackSetPool},
    {"externalCallBackGetPool", &StandInCalls::ExternalCallBackGetPool},
    {"externalCallBackRoomTeleport", &StandInCalls::ExternalCallBackRoomTeleport},
    {"externalCallBackFloorTeleport", &StandInCalls::ExternalCallBackFloorTeleport},
    {"externalCallBackSetFloorLayout", &StandInCalls::ExternalCallBackSetFloorLayout},
    {"externalCallBackStats", &StandInCalls::ExternalCallBackStats},
};

}  // namespace

// Builds the call's name, an opening parenthesis, each argument's Summary separated by ", ", and a
// closing parenthesis; a call with no arguments gives just the name and "()".
void StandInMovie::Record(const Invoke& call) {
    std::string line = call.name + "(";
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        if (i) line += ", ";
        line += Summary(call.args[i]);
    }
    line += ")";
    calls_.push_back(std::move(line));
    while (calls_.size() > kMaxCalls) calls_.pop_front();
}

// A linear scan of kCalls; a handler's result text is returned unchanged to the caller.
std::string StandInMovie::Dispatch(const Invoke& call) {
    for (const CallRow& row : kCalls)
        if (row.name == call.name) return row.handler(*this, call);
    // Everything else (the fixes, full screen, spawning, item descriptions, unknown names)
    // is only listed among the calls; the game's functions return nothing.
    return quorvane::UndefinedValue();
}

// Arguments by position: x, y, size (default 12, clamped to 1..200), text (kept only when a fourth
// argument exists), colour (default 0xFFFFFF, masked to its low 24 bits, so 0x1FF0000 becomes
// 0xFF0000; a non-finite colour gives 0xFFFFFF).
std::string StandInCalls::DisplayTextInfo(StandInMovie& m, const Invoke& call) {
    TextInfo t;
    t.x = Arg(call, 0).value_or(0);
    t.y = Arg(call, 1).value_or(0);
    t.size = std::clamp(Arg(call, 2).value_or(12), 1.0, 200.0);
    if (call.args.size() > 3) t.text = call.args[3].text;
    const double c = Arg(call, 4).value_or(0xFFFFFF);
    t.color =
        std::isfinite(c) ? static_cast<unsigned>(static_cast<long long>(c) & 0xFFFFFF) : 0xFFFFFF;
    // A new text in the same place replaces the old one, as the run-start banner does.
    std::erase_if(m.texts_, [&](const TextInfo& o) { return o.x == t.x && o.y == t.y; });
    m.texts_.push_back(std::move(t));
    // Each call adds one text after removing any at the same position, so one erase of the front
    // is enough to keep the list at 8.
    if (m.texts_.size() > kMaxTexts) m.texts_.erase(m.texts_.begin());
    return quorvane::UndefinedValue();
}

// A missing or unusable id is ignored; GiveItem checks the item range.
std::string StandInCalls::ExternalCallBackFunction(StandInMovie& m, const Invoke& call) {
    if (const auto id = IntArg(call, 0)) m.GiveItem(*id);
    return quorvane::UndefinedValue();
}

std::string StandInCalls::ExternalCallBackTrinkets(StandInMovie& m, const Invoke& call) {
    if (const auto id = IntArg(call, 0)) m.GiveTrinket(*id);
    return quorvane::UndefinedValue();
}

std::string StandInCalls::ExternalCallBackReroll(StandInMovie& m, const Invoke&) {
    m.RerollItems();
    return quorvane::UndefinedValue();
}

std::string StandInCalls::ExternalCallBackRerolld20(StandInMovie& m, const Invoke&) {
    m.RerollPickups();
    return quorvane::UndefinedValue();
}

std::string StandInCalls::ExternalChangeBackground(StandInMovie& m, const Invoke& call) {
    // Only a boolean true first argument sets the black background; false, a missing argument or
    // any other kind clears it.
    m.blackBackground_ = !call.args.empty() && call.args[0].kind == Value::Kind::True;
    return quorvane::UndefinedValue();
}

std::string StandInCalls::ExternalCallBackSetColor(StandInMovie& m, const Invoke& call) {
    // A missing or non-numeric argument keeps that channel's current value; each result is clamped
    // to 0..1.
    m.red_ = std::clamp(Arg(call, 0).value_or(m.red_), 0.0, 1.0);
    m.green_ = std::clamp(Arg(call, 1).value_or(m.green_), 0.0, 1.0);
    m.blue_ = std::clamp(Arg(call, 2).value_or(m.blue_), 0.0, 1.0);
    return quorvane::UndefinedValue();
}

std::string StandInCalls::ExternalCallBackSetGlobal(StandInMovie& m, const Invoke& call) {
    // Needs a non-empty string name and a second argument; the second argument's text is stored
    // under "_root." plus the name, so a name of "lives" writes vars_["_root.lives"].
    if (!call.args.empty() && call.args[0].kind == Value::Kind::String &&
        !call.args[0].text.empty() && call.args.size() > 1)
        m.vars_["_root." + call.args[0].text] = call.args[1].text;
    return quorvane::UndefinedValue();
}

std::string StandInCalls::ExternalCallBackGetDmgDo(StandInMovie&, const Invoke&) {
    // The same number for every call, whatever the arguments.
    return quorvane::NumberValue(3.5);
}

std::string StandInCalls::ExternalCallBackGetBallItems(StandInMovie& m, const Invoke&) {
    std::vector<std::string> items;
    // The collected ids in the order they were given, each as a number when it parses as one.
    for (const auto& id : m.cols_) items.push_back(NumberOrText(id));
    return quorvane::ArrayValue(items);
}

std::string StandInCalls::ExternalCallBackSetUps(StandInMovie& m, const Invoke& call) {
    // An array argument replaces ups_ completely; an empty element text becomes "0" and the list
    // is cut to kMaxListed. Any other argument leaves ups_ as it was.
    if (!call.args.empty() && call.args[0].kind == Value::Kind::Array) {
        m.ups_.clear();
        for (const auto& [id, v] : call.args[0].items)
            m.ups_.push_back(v.text.empty() ? "0" : v.text);
        if (m.ups_.size() > kMaxListed) m.ups_.resize(kMaxListed);
    }
    return quorvane::UndefinedValue();
}

std::string StandInCalls::ExternalCallBackSetPool(StandInMovie& m, const Invoke& call) {
    const auto k = IntArg(call, 0);
    // Pool numbers 1..10 map to pools_[0..9]. The pool is emptied, then refilled with the array's
    // finite numbers below 1e9 in magnitude, truncated, up to kMaxListed; [5, 7.9, 2e9] for pool 3
    // leaves pools_[2] as {5, 7}.
    if (k && *k >= 1 && *k <= 10 && call.args.size() > 1 &&
        call.args[1].kind == Value::Kind::Array) {
        auto& pool = m.pools_[*k - 1];
        pool.clear();
        for (const auto& [id, v] : call.args[1].items)
            if (const auto n = NumberOf(v);
                n && std::isfinite(*n) && std::abs(*n) < 1e9 && pool.size() < kMaxListed)
                pool.push_back(static_cast<int>(std::trunc(*n)));
    }
    return quorvane::UndefinedValue();
}

std::string StandInCalls::ExternalCallBackGetPool(StandInMovie& m, const Invoke& call) {
    std::vector<std::string> items;
    // An invalid or missing pool number yields an empty array.
    if (const auto k = IntArg(call, 0); k && *k >= 1 && *k <= 10)
        for (int id : m.pools_[*k - 1]) items.push_back(quorvane::NumberValue(id));
    return quorvane::ArrayValue(items);
}

std::string StandInCalls::ExternalCallBackRoomTeleport(StandInMovie& m, const Invoke& call) {
    // Only cells 0..kCells-1 and the two special rooms are entered; any other cell is ignored.
    if (const auto cell = IntArg(call, 0);
        cell && ((*cell >= 0 && *cell < kCells) || *cell == kDevilRoom || *cell == kErrorRoom))
        m.EnterRoom(*cell);
    return quorvane::UndefinedValue();
}

std::string StandInCalls::ExternalCallBackFloorTeleport(StandInMovie& m, const Invoke& call) {
    // Floor numbers run one above the argument: 0 gives 1. With 8 and _root.heaven at "2" the
    // floor is 10 instead of 9, and heaven is reset to "0".
    if (const auto k = IntArg(call, 0); k && *k >= 0 && *k <= 10) {
        // Floor 10 goes out as 8 with _root.heaven set to 2.
        int floorNumber = *k + 1;
        if (*k == 8 && m.Var("_root.heaven") == "2") {
            floorNumber = 10;
            m.vars_["_root.heaven"] = "0";
        }
        // The floor change is posted rather than run now, carrying the generation current at the
        // call; the task holds m by reference, so m must outlive it.
        const unsigned gen = m.generation_;
        m.Post([&m, gen, floorNumber] { m.NewFloor(gen, floorNumber); });
    }
    return quorvane::UndefinedValue();
}

std::string StandInCalls::ExternalCallBackSetFloorLayout(StandInMovie& m, const Invoke& call) {
    if (call.args.size() >= 2) {
        bool bossChallenge = false;
        // Nothing changes unless FloorFromLayout yields a floor; the boss flag is set before
        // SetFloor and the editor fields are taken after it.
        if (const auto floor = FloorFromLayout(call.args[0], call.args[1], &bossChallenge)) {
            m.bossChallenge_ = bossChallenge;
            m.SetFloor(*floor);
            m.TakeLayoutFields(call.args[1]);
        }
    }
    return quorvane::UndefinedValue();
}

std::string StandInCalls::ExternalCallBackStats(StandInMovie& m, const Invoke& call) {
    const auto k = IntArg(call, 0);
    const auto v = Arg(call, 1);
    // Both a usable stat number and a finite value are required; SetStat ignores stat numbers it
    // does not know.
    if (k && v && std::isfinite(*v)) m.SetStat(*k, *v);
    return quorvane::UndefinedValue();
}

// What the calls do to the game: items, trinkets, rerolls, stats and the floor editor's fields.
void StandInMovie::GiveItem(int id) {
    // Ids outside 1..kItemCount are dropped. ups_ grows as needed with "0" entries, the id's count
    // goes up by one, and the id is appended to cols_, so an item given twice appears twice there.
    if (id < 1 || id > items::kItemCount) return;
    if (static_cast<std::size_t>(id) >= ups_.size()) ups_.resize(id + 1, "0");
    ups_[id] = std::to_string(ToInt(ups_[id], 0) + 1);
    cols_.push_back(std::to_string(id));
}

void StandInMovie::GiveTrinket(int id) {
    if (id == 3) {
        vars_["_root.pilc"] = std::to_string(7 + cardsDrawn_++ % 22);  // a random card
    } else if (id == 4) {
        vars_["_root.pilc"] = std::to_string(1 + pillsDrawn_++ % 6);  // a random pill
    } else if ((id >= 7 && id <= 28) || (id >= 70 && id <= 74)) {
        vars_["_root.pilc"] = std::to_string(id);
    } else if (id >= 29 && id <= 61) {
        // The second slot only once the host has opened it (_root.a.ups.139).
        if (Var("_root.trix") == "0")
            vars_["_root.trix"] = std::to_string(id);
        else if (Var("_root.a.ups.139") == "1" && Var("_root.atrix") == "0")
            vars_["_root.atrix"] = std::to_string(id);
        else
            vars_["_root.trix"] = std::to_string(id);
    }
}

void StandInMovie::RerollItems() {
    for (auto& col : cols_) {
        const int old = ToInt(col, 0);
        if (old < 1 || old > items::kItemCount) continue;
        // Every column in one call uses the same rerolls_ offset, since the counter rises only
        // after the loop; with rerolls_ 0, old id 5 gives 196 mod kItemCount plus 1.
        int id = (old * 37 + 11 + rerolls_) % items::kItemCount + 1;
        if (!items::IsRandomItem(id)) ++id;  // "Pills Here!" is no item to roll: the next one
        // Unlike GiveItem this never grows ups_, so an id past its end changes cols_ only; an old
        // count never drops below 0.
        if (static_cast<std::size_t>(old) < ups_.size())
            ups_[old] = std::to_string(std::max(0, ToInt(ups_[old], 0) - 1));
        if (static_cast<std::size_t>(id) < ups_.size())
            ups_[id] = std::to_string(ToInt(ups_[id], 0) + 1);
        col = std::to_string(id);
    }
    ++rerolls_;
}

void StandInMovie::RerollPickups() {
    // The counter rises first, so its first call uses 1. At 3 this gives coins 5, bombs 5 and keys
    // 0; coins stay in 0..15, bombs in 1..5, keys in 0..2.
    ++rerolls_;
    vars_["_root.coins"] = std::to_string(rerolls_ * 7 % 16);
    vars_["_root.bombs"] = std::to_string(rerolls_ * 3 % 5 + 1);
    vars_["_root.keys"] = std::to_string(rerolls_ % 3);
}

void StandInMovie::SetStat(int k, double v) {
    switch (k) {
        case 1:
            vars_["_root.armor"] = NumberText(v);
            break;
        case 2: {
            // The host sends the wanted containers plus item 15's share minus the present ones.
            const int upgrades = ups_.size() > 15 ? ToInt(ups_[15], 0) : 0;
            const int now = ToInt(Var("_root.mhp"), 0);
            vars_["_root.mhp"] = NumberText(now + v - upgrades);
            break;
        }
        case 3:
            vars_["_root.luck"] = NumberText(v);
            break;
        case 4:
            vars_["_root.a.ups.32"] = NumberText(v);
            break;
        case 5:
            vars_["_root.a.ups.31"] = NumberText(v);
            break;
        case 6:
            vars_["_root.a.ups.27"] = NumberText(v);
            break;
        default:
            break;
    }
}

// The floor editor's special fields land where the editor reads them from, so that the next
// opening shows the floor as it was sent.
void StandInMovie::TakeLayoutFields(const Value& special) {
    // Only string or number items count; a missing item or any other kind gives nullopt, which
    // leaves that variable untouched.
    auto text = [&](const char* id) -> std::optional<std::string> {
        const Value* v = special.Item(id);
        if (!v || (v->kind != Value::Kind::String && v->kind != Value::Kind::Number))
            return std::nullopt;
        return v->text;
    };
    // A missing or non-true item gives "0", so altsat and double are written on every call while
    // the other fields are written only when present.
    auto flag = [&](const char* id) {
        const Value* v = special.Item(id);
        return std::string(v && v->kind == Value::Kind::True ? "1" : "0");
    };
    if (const auto devil = text("0")) vars_["_root.levz.166"] = *devil;
    if (const auto error = text("1")) vars_["_root.levz.169"] = *error;
    vars_["_root.altsat"] = flag("16");
    vars_["_root.double"] = flag("17");
    static constexpr std::pair<const char*, const char*> kNumbers[] = {
        {"18", "_root.altchap"}, {"19", "_root.altboss"}, {"20", "_root.altboss2"},
        {"21", "_root.bosss"},   {"22", "_root.bosss2"},
    };
    for (const auto& [id, path] : kNumbers) {
        if (const auto v = text(id)) {
            const auto n = ParseNumber(*v);
            // A present field that does not parse to a finite number is stored as "0".
            vars_[path] = n && std::isfinite(*n) ? NumberText(*n) : "0";
        }
    }
}

}  // namespace standin
