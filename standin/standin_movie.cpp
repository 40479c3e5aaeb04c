// The stand-in movie's life cycle: loading, the requests the game sends at its start and on
// each run and floor, the variables the host reads and writes, and the keys that walk it.

#include "standin/standin_movie.h"

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/movie_bridge.h"
#include "items/core/item_table.h"
#include "platform/vcl/application.h"
#include "platform/vcl/window_helpers.h"
#include "standin/standin_movie_class.h"

namespace standin {

namespace {

using flash::EFlashError;

constexpr int kNewRunKey = 'R';  // the game's restart key

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> out;
    std::string::size_type start = 0;
    while (true) {
        const auto comma = text.find(',', start);
        out.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

std::string Join(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += ',';
        out += parts[i];
    }
    return out;
}

// "_root.ups.12" with prefix "_root.ups." gives 12; anything but plain digits gives nothing.
std::optional<std::size_t> IndexAfter(const std::string& path, const std::string& prefix) {
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    const std::string digits = path.substr(prefix.size());
    if (digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return static_cast<std::size_t>(std::stoul(digits));
}

std::string StringReply(const std::optional<std::string>& reply) {
    if (!reply) return {};
    const auto v = ParseValue(*reply);
    return v && v->kind == Value::Kind::String ? v->text : std::string();
}

}  // namespace

StandInMovie::StandInMovie()
    : context_(std::make_unique<QObject>()), alive_(std::make_shared<char>()) {
    Reset();
    // The game never stands still: a picture of its own that moves, so that screenshots
    // and recordings show frames that differ.
    animation_ = new QTimer(context_.get());
    animation_->setInterval(33);
    QObject::connect(animation_, &QTimer::timeout, context_.get(), [this] {
        ++tick_;
        RepaintAnimation();
    });
}

void StandInMovie::Load(const std::string& path, bool exists) {
    ++generation_;  // a start still pending belongs to the old movie
    running_ = false;
    loaded_ = exists;
    path_ = path;
    save_.Close();  // nothing is written for a movie that is gone
    if (exists)
        animation_->start();
    else
        animation_->stop();
    if (exists) {
        Reset();
        const unsigned gen = generation_;
        Post([this, gen] { StartUp(gen); });
    }
    Repaint();
}

std::string StandInMovie::CallFunction(const std::string& call) {
    if (!loaded_) throw EFlashError("no movie is loaded");
    const auto invoke = ParseInvoke(call);
    if (!invoke) throw EFlashError("malformed call: " + call.substr(0, 80));
    Record(*invoke);
    std::string result = Dispatch(*invoke);
    Repaint();
    return result;
}

// A path the movie does not have fails, as the real control does; the host's readers
// that want a default catch that.
std::string StandInMovie::GetVariable(const std::string& path) {
    if (!loaded_) throw EFlashError("no movie is loaded");
    if (path == "_root.ups") return Join(ups_);
    if (path == "_root.cols") return Join(cols_);
    if (path == "_root.cols.length") return std::to_string(cols_.size());
    if (const auto i = IndexAfter(path, "_root.ups."); i && *i < ups_.size()) return ups_[*i];
    if (const auto i = IndexAfter(path, "_root.cols."); i && *i < cols_.size()) return cols_[*i];
    const auto it = vars_.find(path);
    if (it == vars_.end()) throw EFlashError("the movie has no variable " + path);
    return it->second;
}

void StandInMovie::SetVariable(const std::string& path, const std::string& value) {
    if (!loaded_) return;
    if (path == "_root.ups") {
        ups_ = Split(value);
    } else if (path == "_root.cols") {
        cols_ = value.empty() ? std::vector<std::string>{} : Split(value);
    } else if (path == "_root.cols.length") {
        const int n = ToInt(value, -1);
        if (n >= 0 && static_cast<std::size_t>(n) <= kMaxListed) cols_.resize(n, "undefined");
    } else if (const auto i = IndexAfter(path, "_root.ups."); i && *i < ups_.size()) {
        ups_[*i] = value;
    } else if (const auto k = IndexAfter(path, "_root.cols."); k && *k < cols_.size()) {
        cols_[*k] = value;
    } else {
        vars_[path] = value;
    }
    Repaint();
}

void StandInMovie::Key(bool down, int vk) {
    if (!down || !loaded_ || !running_) return;
    if (vk == kNewRunKey) {
        const unsigned gen = generation_;
        Post([this, gen] { NewRun(gen); });
        return;
    }
    int dx = 0, dy = 0;
    switch (vk) {
        case 0x25:
        case 'A':
            dx = -1;
            break;  // left
        case 0x27:
        case 'D':
            dx = 1;
            break;  // right
        case 0x26:
        case 'W':
            dy = -1;
            break;  // up
        case 0x28:
        case 'S':
            dy = 1;
            break;  // down
        default:
            return;
    }
    const int next = Neighbour(marker_, dx, dy);
    if (next < 0 || !IsRoom(floor_.cells[next])) return;
    const bool fresh = !visited_[next];
    EnterRoom(next);
    if (fresh) {
        // A new room asks for a number, so that the host's streams are seen at work.
        const unsigned gen = generation_;
        Post([this, gen, next] { RoomNumber(gen, next); });
    }
}

void StandInMovie::Reset() {
    vars_ = {
        {"_root.chaps", "1"},      {"_root.skiner", "0"},
        {"_root.mhp", "3"},        {"_root.a.player.hp", "3"},
        {"_root.armor", "0"},      {"_root.luck", "0"},
        {"_root.a.ups.32", "0"},   {"_root.a.ups.31", "0"},
        {"_root.a.ups.27", "0"},   {"_root.a.ups.139", "0"},
        {"_root.coins", "0"},      {"_root.bombs", "1"},
        {"_root.keys", "0"},       {"_root.piller.1", "2"},
        {"_root.piller.2", "5"},   {"_root.piller.3", "7.09999990463257"},
        {"_root.piller.4", "9"},   {"_root.piller.5", "11"},
        {"_root.piller.6", "126"}, {"_root.picers.0", "1"},
        {"_root.picers.1", "2"},   {"_root.picers.2", "3"},
        {"_root.picers.3", "4"},   {"_root.picers.4", "6"},
        {"_root.picers.5", "101"}, {"_root.a.doub", "0"},
        {"_root.firrr", "23.75"},  {"_root.firra", "10"},
        {"_root.playsp", "1"},     {"_root.colit", "0"},
        {"_root.trix", "0"},       {"_root.atrix", "0"},
        {"_root.pilc", "0"},       {"_root.heaven", "0"},
        {"_root._x", "0"},         {"_root._y", "0"},
        {"_root._xscale", "125"},  {"_root._yscale", "125"},
        {"_root.altch", "0"},      {"_root.altsat", "0"},
        {"_root.double", "0"},     {"_root.altchap", "0"},
        {"_root.altboss", "0"},    {"_root.altboss2", "0"},
        {"_root.bosss", "1"},      {"_root.bosss2", "0"},
        {"_root.levz.166", "0"},   {"_root.levz.169", "0"},
    };
    ups_.assign(items::kItemCount + 1, "0");
    cols_.clear();
    // Ten plausible pools of twelve items each.
    for (int k = 0; k < 10; ++k) {
        pools_[k].clear();
        for (int i = 0; i < 12; ++i) pools_[k].push_back((k * 19 + i * 7) % items::kItemCount + 1);
    }
    calls_.clear();
    texts_.clear();
    red_ = green_ = blue_ = 1;
    blackBackground_ = false;
    bossChallenge_ = false;
    saveName_.clear();
    appPath_.clear();
    lastNumber_.clear();
    rerolls_ = cardsDrawn_ = pillsDrawn_ = 0;
    SetFloor(DefaultFloor());
}

// Sends one request; the host's reply, if it set one, lands in *reply. False when the movie
// was destroyed, unloaded or reloaded meanwhile: the caller must then stop at once.
bool StandInMovie::Send(const std::string& request, std::optional<std::string>* reply) {
    if (!host_) {
        if (reply) reply->reset();
        return true;
    }
    const std::weak_ptr<char> alive = alive_;
    const unsigned gen = generation_;
    flash::PlayerHost* host = host_;
    replies_.emplace_back();
    // The control already shows what its request handler throws; this catches any other
    // host, so nothing escapes into the event loop from a timer.
    vcl::Guarded([host, &request] { host->MovieRequest(request); });
    if (alive.expired()) return false;
    if (reply) *reply = std::move(replies_.back());
    replies_.pop_back();
    return Current(gen);
}

void StandInMovie::StartUp(unsigned gen) {
    if (!Current(gen)) return;
    std::optional<std::string> reply;
    if (!Send(quorvane::CallText("Loaded"), nullptr)) return;
    if (!Send(quorvane::CallText("GetSaveName"), &reply)) return;
    saveName_ = StringReply(reply);
    save_.Open(saveName_);
    if (!Send(quorvane::CallText("GetApplicationPath"), &reply)) return;
    appPath_ = StringReply(reply);

    // The run starts: the game sits at frame 1 from here on.
    running_ = true;
    Repaint();
    StartRun();
}

// The game's restart: the character, its items and the floor start afresh; what the host set
// up for the whole session (colour, background, the loader's answers, the call list) stays.
void StandInMovie::NewRun(unsigned gen) {
    if (!Current(gen) || !running_) return;
    const auto keep =
        std::make_tuple(saveName_, appPath_, calls_, red_, green_, blue_, blackBackground_);
    Reset();
    std::tie(saveName_, appPath_, calls_, red_, green_, blue_, blackBackground_) = keep;
    Repaint();
    StartRun();
}

// The requests of a run start, as the game sends them at frame 1.
void StandInMovie::StartRun() {
    std::optional<std::string> reply;
    save_.CountRun();
    Repaint();
    if (!Send(quorvane::CallText("NewStart", {quorvane::TrueValue()}), nullptr)) return;
    if (!Send(quorvane::CallText("getStartupItems"), &reply)) return;
    if (reply) {
        if (const auto items = ParseValue(*reply); items && items->kind == Value::Kind::Array) {
            for (const auto& [id, item] : items->items) {
                const auto n = NumberOf(item);
                if (n && std::isfinite(*n)) GiveItem(static_cast<int>(std::trunc(*n)));
            }
        }
    }
    if (!Send(GenMapRequest(ToInt(Var("_root.chaps"), 1)), &reply)) return;
    TakeFloor(reply);
    if (!Send(quorvane::CallText("StartChallenge"), nullptr)) return;
    Repaint();
}

void StandInMovie::NewFloor(unsigned gen, int floorNumber) {
    if (!Current(gen) || !running_) return;
    vars_["_root.chaps"] = std::to_string(floorNumber);
    std::optional<std::string> reply;
    if (!Send(quorvane::CallText("NewStart", {quorvane::FalseValue()}), nullptr)) return;
    if (!Send(GenMapRequest(floorNumber), &reply)) return;
    TakeFloor(reply);
}

void StandInMovie::RoomNumber(unsigned gen, int room) {
    if (!Current(gen) || !running_) return;
    std::optional<std::string> reply;
    const std::string request =
        quorvane::CallText("IRnd", {quorvane::NumberValue(100), quorvane::NumberValue(1)});
    if (!Send(request, &reply)) return;
    std::optional<double> n;
    if (reply)
        if (const auto v = ParseValue(*reply)) n = NumberOf(*v);
    lastNumber_ = "room " + std::to_string(room) +
                  ": IRnd(100, 1) = " + (n ? NumberText(*n) : std::string("no answer"));
    Repaint();
}

// The ten arguments the game passes for a floor: treasure rule, floor, the miniboss pool,
// sacrifice/challenge bonus, start cell, XL, room target, curse bonus, library bonus and
// the arcade gate (the coins held).
std::string StandInMovie::GenMapRequest(int floorNumber) const {
    const int roomTarget = std::clamp(9 + floorNumber, 10, 15);
    return quorvane::CallText(
        "genMap",
        {quorvane::NumberValue(0), quorvane::NumberValue(floorNumber),
         quorvane::ArrayValue(
             {quorvane::NumberValue(1), quorvane::NumberValue(2), quorvane::NumberValue(3)}),
         quorvane::FalseValue(), quorvane::NumberValue(kStartCell), quorvane::FalseValue(),
         quorvane::NumberValue(roomTarget), quorvane::NumberValue(0), quorvane::FalseValue(),
         quorvane::NumberValue(ToInt(Var("_root.coins"), 0))});
}

void StandInMovie::TakeFloor(const std::optional<std::string>& reply) {
    // Until the host generates floors it answers nothing; the game would hang, we draw ours.
    std::optional<Floor> floor;
    if (reply) floor = FloorFromReply(*reply);
    bossChallenge_ = false;
    SetFloor(floor ? *floor : DefaultFloor());
    Repaint();
}

void StandInMovie::SetFloor(const Floor& floor) {
    floor_ = floor;
    visited_.fill(false);
    vars_["_root.levz"] = LevzText(floor_);
    for (const auto& role : kRoleVariables)
        vars_[role.path] = std::to_string(floor_.props[role.prop]);
    vars_["_root.altch"] = bossChallenge_ ? "1" : "0";
    EnterRoom(kStartCell);
}

void StandInMovie::EnterRoom(int cell) {
    marker_ = cell;
    // The Satan/Angel room and the "I Am Error" room lie outside the grid.
    if (cell >= 0 && cell < kCells) visited_[cell] = true;
    vars_["_root.lev"] = std::to_string(cell);
    SyncVisited();
    Repaint();
}

void StandInMovie::SyncVisited() {
    std::vector<std::string> marks;
    for (bool v : visited_) marks.push_back(v ? "1" : "undefined");
    vars_["_root.beenlev"] = Join(marks);
}

std::unique_ptr<flash::MoviePlayer> CreateStandInMovie() {
    return std::make_unique<StandInMovie>();
}

}  // namespace standin
