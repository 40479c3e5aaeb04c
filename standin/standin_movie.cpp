#include "standin/standin_movie.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QObject>
#include <QPainterPath>
#include <QRadialGradient>
#include <QPainter>
#include <QRect>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/movie_bridge.h"
#include "items/core/item_table.h"
#include "platform/vcl/application.h"
#include "platform/vcl/window_helpers.h"
#include "standin/standin_floor.h"
#include "standin/standin_save.h"
#include "standin/standin_values.h"

namespace flash {

namespace {

using standin::Floor;
using standin::Invoke;
using standin::Value;

constexpr std::size_t kMaxCalls = 12;
constexpr std::size_t kMaxTexts = 8;
constexpr std::size_t kMaxListed = 4096;  // longest list a variable write may grow
constexpr double kStageWidth = 800;
constexpr double kStageHeight = 600;
constexpr int kNewRunKey = 'R';  // the game's restart key

struct TextInfo {
    double x = 0;
    double y = 0;
    double size = 12;
    std::string text;
    unsigned color = 0xFFFFFF;
};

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

std::optional<double> Arg(const Invoke& call, std::size_t i) {
    if (i >= call.args.size()) return std::nullopt;
    return standin::NumberOf(call.args[i]);
}

// A whole number argument within a sane range, truncated toward zero.
std::optional<int> IntArg(const Invoke& call, std::size_t i) {
    const auto v = Arg(call, i);
    if (!v || !std::isfinite(*v) || std::abs(*v) > 1e9) return std::nullopt;
    return static_cast<int>(std::trunc(*v));
}

int ToInt(const std::string& text, int fallback) {
    const auto v = standin::ParseNumber(text);
    if (!v || !std::isfinite(*v) || std::abs(*v) > 1e9) return fallback;
    return static_cast<int>(std::trunc(*v));
}

QColor ColorOf(unsigned rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

class StandInMovie final : public MoviePlayer {
  public:
    StandInMovie() : context_(std::make_unique<QObject>()), alive_(std::make_shared<char>()) {
        Reset();
        // The game never stands still: a picture of its own that moves, so that screenshots
        // and recordings show frames that differ.
        animation_ = new QTimer(context_.get());
        animation_->setInterval(33);
        QObject::connect(animation_, &QTimer::timeout, context_.get(), [this] {
            ++tick_;
            Repaint();
        });
    }

    void Attach(PlayerHost* host) override { host_ = host; }

    void Load(const std::string& path, bool exists) override {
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

    std::string CallFunction(const std::string& call) override {
        if (!loaded_) throw EFlashError("no movie is loaded");
        const auto invoke = standin::ParseInvoke(call);
        if (!invoke) throw EFlashError("malformed call: " + call.substr(0, 80));
        Record(*invoke);
        std::string result = Dispatch(*invoke);
        Repaint();
        return result;
    }

    // A path the movie does not have fails, as the real control does; the host's readers
    // that want a default catch that.
    std::string GetVariable(const std::string& path) override {
        if (!loaded_) throw EFlashError("no movie is loaded");
        if (path == "_root.ups") return Join(ups_);
        if (path == "_root.cols") return Join(cols_);
        if (path == "_root.cols.length") return std::to_string(cols_.size());
        if (const auto i = IndexAfter(path, "_root.ups."); i && *i < ups_.size()) return ups_[*i];
        if (const auto i = IndexAfter(path, "_root.cols."); i && *i < cols_.size())
            return cols_[*i];
        const auto it = vars_.find(path);
        if (it == vars_.end()) throw EFlashError("the movie has no variable " + path);
        return it->second;
    }

    void SetVariable(const std::string& path, const std::string& value) override {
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

    int FrameNum() override { return loaded_ && running_ ? 1 : 0; }

    void SetReturnValue(const std::string& value) override {
        if (!replies_.empty()) replies_.back() = value;
    }

    void RequestDone() override {}

    void Key(bool down, int vk) override {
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
        const int next = standin::Neighbour(marker_, dx, dy);
        if (next < 0 || !standin::IsRoom(floor_.cells[next])) return;
        const bool fresh = !visited_[next];
        EnterRoom(next);
        if (fresh) {
            // A new room asks for a number, so that the host's streams are seen at work.
            const unsigned gen = generation_;
            Post([this, gen, next] { RoomNumber(gen, next); });
        }
    }

    void Paint(QPainter& painter, const QRect& area) override;

  private:
    void Reset();
    void Post(std::function<void()> job) { QTimer::singleShot(0, context_.get(), std::move(job)); }
    void Repaint() {
        if (host_) host_->MovieRepaint();
    }
    bool Current(unsigned gen) const { return loaded_ && gen == generation_; }
    bool Send(const std::string& request, std::optional<std::string>* reply);

    void StartUp(unsigned gen);
    void NewRun(unsigned gen);
    void StartRun();
    void NewFloor(unsigned gen, int floorNumber);
    void RoomNumber(unsigned gen, int room);
    std::string GenMapRequest(int floorNumber) const;
    void TakeFloor(const std::optional<std::string>& reply);
    void SetFloor(const Floor& floor);
    void EnterRoom(int cell);
    void TakeLayoutFields(const Value& special);
    void SyncVisited();

    void Record(const Invoke& call);
    std::string Dispatch(const Invoke& call);
    void GiveItem(int id);
    void GiveTrinket(int id);
    void RerollItems();
    void RerollPickups();
    void SetStat(int k, double v);
    std::string NumberOrText(const std::string& text) const;
    // Reads for our own use never create a variable the host would then find.
    std::string Var(const std::string& path) const {
        const auto it = vars_.find(path);
        return it == vars_.end() ? std::string() : it->second;
    }

    void PaintAnimation(QPainter& painter) const;

    std::unique_ptr<QObject> context_;  // owns the pending jobs: they die with the movie
    QTimer* animation_ = nullptr;
    unsigned tick_ = 0;
    std::shared_ptr<char> alive_;
    PlayerHost* host_ = nullptr;
    unsigned generation_ = 0;
    bool loaded_ = false;
    bool running_ = false;
    std::string path_;
    std::vector<std::optional<std::string>> replies_;  // one per request in flight

    std::map<std::string, std::string> vars_;
    std::vector<std::string> ups_;   // owned count per item id
    std::vector<std::string> cols_;  // owned item ids in pick-up order
    std::array<std::vector<int>, 10> pools_;

    Floor floor_;
    std::array<bool, standin::kCells> visited_{};
    int marker_ = standin::kStartCell;
    bool bossChallenge_ = false;

    std::deque<std::string> calls_;
    std::vector<TextInfo> texts_;
    double red_ = 1, green_ = 1, blue_ = 1;
    bool blackBackground_ = false;
    std::string saveName_;
    standin::MovieSave save_;  // lives across new runs, opened at every load
    std::string appPath_;
    std::string lastNumber_;
    int rerolls_ = 0;
    int cardsDrawn_ = 0;
    int pillsDrawn_ = 0;
};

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
    ups_.assign(kItemCount + 1, "0");
    cols_.clear();
    // Ten plausible pools of twelve items each.
    for (int k = 0; k < 10; ++k) {
        pools_[k].clear();
        for (int i = 0; i < 12; ++i) pools_[k].push_back((k * 19 + i * 7) % kItemCount + 1);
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
    SetFloor(standin::DefaultFloor());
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
    PlayerHost* host = host_;
    replies_.emplace_back();
    // The control already shows what its request handler throws; this catches any other
    // host, so nothing escapes into the event loop from a timer.
    vcl::Application().Guard([host, &request] { host->MovieRequest(request); });
    if (alive.expired()) return false;
    if (reply) *reply = std::move(replies_.back());
    replies_.pop_back();
    return Current(gen);
}

std::string StringReply(const std::optional<std::string>& reply) {
    if (!reply) return {};
    const auto v = standin::ParseValue(*reply);
    return v && v->kind == Value::Kind::String ? v->text : std::string();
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
        if (const auto items = standin::ParseValue(*reply);
            items && items->kind == Value::Kind::Array) {
            for (const auto& [id, item] : items->items) {
                const auto n = standin::NumberOf(item);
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
        if (const auto v = standin::ParseValue(*reply)) n = standin::NumberOf(*v);
    lastNumber_ = "room " + std::to_string(room) +
                  ": IRnd(100, 1) = " + (n ? standin::NumberText(*n) : std::string("no answer"));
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
         quorvane::FalseValue(), quorvane::NumberValue(standin::kStartCell), quorvane::FalseValue(),
         quorvane::NumberValue(roomTarget), quorvane::NumberValue(0), quorvane::FalseValue(),
         quorvane::NumberValue(ToInt(Var("_root.coins"), 0))});
}

void StandInMovie::TakeFloor(const std::optional<std::string>& reply) {
    // Until the host generates floors it answers nothing; the game would hang, we draw ours.
    std::optional<Floor> floor;
    if (reply) floor = standin::FloorFromReply(*reply);
    bossChallenge_ = false;
    SetFloor(floor ? *floor : standin::DefaultFloor());
    Repaint();
}

void StandInMovie::SetFloor(const Floor& floor) {
    floor_ = floor;
    visited_.fill(false);
    vars_["_root.levz"] = standin::LevzText(floor_);
    for (const auto& role : standin::kRoleVariables)
        vars_[role.path] = std::to_string(floor_.props[role.prop]);
    vars_["_root.altch"] = bossChallenge_ ? "1" : "0";
    EnterRoom(standin::kStartCell);
}

void StandInMovie::EnterRoom(int cell) {
    marker_ = cell;
    // The Satan/Angel room and the "I Am Error" room lie outside the grid.
    if (cell >= 0 && cell < standin::kCells) visited_[cell] = true;
    vars_["_root.lev"] = std::to_string(cell);
    SyncVisited();
    Repaint();
}

// The floor editor's special fields land where the editor reads them from, so that the next
// opening shows the floor as it was sent.
void StandInMovie::TakeLayoutFields(const Value& special) {
    auto text = [&](const char* id) -> std::optional<std::string> {
        const Value* v = special.Item(id);
        if (!v || (v->kind != Value::Kind::String && v->kind != Value::Kind::Number))
            return std::nullopt;
        return v->text;
    };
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
            const auto n = standin::ParseNumber(*v);
            vars_[path] = n && std::isfinite(*n) ? standin::NumberText(*n) : "0";
        }
    }
}

void StandInMovie::SyncVisited() {
    std::vector<std::string> marks;
    for (bool v : visited_) marks.push_back(v ? "1" : "undefined");
    vars_["_root.beenlev"] = Join(marks);
}

void StandInMovie::Record(const Invoke& call) {
    std::string line = call.name + "(";
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        if (i) line += ", ";
        line += standin::Summary(call.args[i]);
    }
    line += ")";
    calls_.push_back(std::move(line));
    while (calls_.size() > kMaxCalls) calls_.pop_front();
}

std::string StandInMovie::NumberOrText(const std::string& text) const {
    const auto n = standin::ParseNumber(text);
    return n ? quorvane::NumberValue(*n) : quorvane::StringValueEscaped(text);
}

std::string StandInMovie::Dispatch(const Invoke& call) {
    const std::string& name = call.name;
    if (name == "displayTextInfo") {
        TextInfo t;
        t.x = Arg(call, 0).value_or(0);
        t.y = Arg(call, 1).value_or(0);
        t.size = std::clamp(Arg(call, 2).value_or(12), 1.0, 200.0);
        if (call.args.size() > 3) t.text = call.args[3].text;
        const double c = Arg(call, 4).value_or(0xFFFFFF);
        t.color = std::isfinite(c) ? static_cast<unsigned>(static_cast<long long>(c) & 0xFFFFFF)
                                   : 0xFFFFFF;
        // A new text in the same place replaces the old one, as the run-start banner does.
        std::erase_if(texts_, [&](const TextInfo& o) { return o.x == t.x && o.y == t.y; });
        texts_.push_back(std::move(t));
        if (texts_.size() > kMaxTexts) texts_.erase(texts_.begin());
    } else if (name == "externalCallBackFunction") {
        if (const auto id = IntArg(call, 0)) GiveItem(*id);
    } else if (name == "externalCallBackTrinkets") {
        if (const auto id = IntArg(call, 0)) GiveTrinket(*id);
    } else if (name == "externalCallBackReroll") {
        RerollItems();
    } else if (name == "externalCallBackRerolld20") {
        RerollPickups();
    } else if (name == "externalChangeBackground") {
        blackBackground_ = !call.args.empty() && call.args[0].kind == Value::Kind::True;
    } else if (name == "externalCallBackSetColor") {
        red_ = std::clamp(Arg(call, 0).value_or(red_), 0.0, 1.0);
        green_ = std::clamp(Arg(call, 1).value_or(green_), 0.0, 1.0);
        blue_ = std::clamp(Arg(call, 2).value_or(blue_), 0.0, 1.0);
    } else if (name == "externalCallBackSetGlobal") {
        if (!call.args.empty() && call.args[0].kind == Value::Kind::String &&
            !call.args[0].text.empty() && call.args.size() > 1)
            vars_["_root." + call.args[0].text] = call.args[1].text;
    } else if (name == "externalCallBackGetDmgDo") {
        return quorvane::NumberValue(3.5);
    } else if (name == "externalCallBackGetBallItems") {
        std::vector<std::string> items;
        for (const auto& id : cols_) items.push_back(NumberOrText(id));
        return quorvane::ArrayValue(items);
    } else if (name == "externalCallBackSetUps") {
        if (!call.args.empty() && call.args[0].kind == Value::Kind::Array) {
            ups_.clear();
            for (const auto& [id, v] : call.args[0].items)
                ups_.push_back(v.text.empty() ? "0" : v.text);
            if (ups_.size() > kMaxListed) ups_.resize(kMaxListed);
        }
    } else if (name == "externalCallBackSetPool") {
        const auto k = IntArg(call, 0);
        if (k && *k >= 1 && *k <= 10 && call.args.size() > 1 &&
            call.args[1].kind == Value::Kind::Array) {
            auto& pool = pools_[*k - 1];
            pool.clear();
            for (const auto& [id, v] : call.args[1].items)
                if (const auto n = standin::NumberOf(v);
                    n && std::isfinite(*n) && std::abs(*n) < 1e9 && pool.size() < kMaxListed)
                    pool.push_back(static_cast<int>(std::trunc(*n)));
        }
    } else if (name == "externalCallBackGetPool") {
        std::vector<std::string> items;
        if (const auto k = IntArg(call, 0); k && *k >= 1 && *k <= 10)
            for (int id : pools_[*k - 1]) items.push_back(quorvane::NumberValue(id));
        return quorvane::ArrayValue(items);
    } else if (name == "externalCallBackRoomTeleport") {
        if (const auto cell = IntArg(call, 0);
            cell && ((*cell >= 0 && *cell < standin::kCells) || *cell == standin::kDevilRoom ||
                     *cell == standin::kErrorRoom))
            EnterRoom(*cell);
    } else if (name == "externalCallBackFloorTeleport") {
        if (const auto k = IntArg(call, 0); k && *k >= 0 && *k <= 10) {
            // Floor 10 goes out as 8 with _root.heaven set to 2.
            int floorNumber = *k + 1;
            if (*k == 8 && Var("_root.heaven") == "2") {
                floorNumber = 10;
                vars_["_root.heaven"] = "0";
            }
            const unsigned gen = generation_;
            Post([this, gen, floorNumber] { NewFloor(gen, floorNumber); });
        }
    } else if (name == "externalCallBackSetFloorLayout") {
        if (call.args.size() >= 2) {
            bool bossChallenge = false;
            if (const auto floor =
                    standin::FloorFromLayout(call.args[0], call.args[1], &bossChallenge)) {
                bossChallenge_ = bossChallenge;
                SetFloor(*floor);
                TakeLayoutFields(call.args[1]);
            }
        }
    } else if (name == "externalCallBackStats") {
        const auto k = IntArg(call, 0);
        const auto v = Arg(call, 1);
        if (k && v && std::isfinite(*v)) SetStat(*k, *v);
    }
    // Everything else (the fixes, full screen, spawning, item descriptions, unknown names)
    // is only listed among the calls; the game's functions return nothing.
    return quorvane::UndefinedValue();
}

void StandInMovie::GiveItem(int id) {
    if (id < 1 || id > kItemCount) return;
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
        if (old < 1 || old > kItemCount) continue;
        int id = (old * 37 + 11 + rerolls_) % kItemCount + 1;
        if (!IsRandomItem(id)) ++id;  // "Pills Here!" is no item to roll: the next one
        if (static_cast<std::size_t>(old) < ups_.size())
            ups_[old] = std::to_string(std::max(0, ToInt(ups_[old], 0) - 1));
        if (static_cast<std::size_t>(id) < ups_.size())
            ups_[id] = std::to_string(ToInt(ups_[id], 0) + 1);
        col = std::to_string(id);
    }
    ++rerolls_;
}

void StandInMovie::RerollPickups() {
    ++rerolls_;
    vars_["_root.coins"] = std::to_string(rerolls_ * 7 % 16);
    vars_["_root.bombs"] = std::to_string(rerolls_ * 3 % 5 + 1);
    vars_["_root.keys"] = std::to_string(rerolls_ % 3);
}

void StandInMovie::SetStat(int k, double v) {
    switch (k) {
        case 1:
            vars_["_root.armor"] = standin::NumberText(v);
            break;
        case 2: {
            // The host sends the wanted containers plus item 15's share minus the present ones.
            const int upgrades = ups_.size() > 15 ? ToInt(ups_[15], 0) : 0;
            const int now = ToInt(Var("_root.mhp"), 0);
            vars_["_root.mhp"] = standin::NumberText(now + v - upgrades);
            break;
        }
        case 3:
            vars_["_root.luck"] = standin::NumberText(v);
            break;
        case 4:
            vars_["_root.a.ups.32"] = standin::NumberText(v);
            break;
        case 5:
            vars_["_root.a.ups.31"] = standin::NumberText(v);
            break;
        case 6:
            vars_["_root.a.ups.27"] = standin::NumberText(v);
            break;
        default:
            break;
    }
}

// Drawing: the loader's 800 x 600 stage scaled into the area; the game inside it sits at
// _root._x, _root._y with _root._xscale, _root._yscale, as the host's window modes set them.
void StandInMovie::Paint(QPainter& painter, const QRect& area) {
    if (area.width() <= 0 || area.height() <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.translate(area.topLeft());
    painter.scale(area.width() / kStageWidth, area.height() / kStageHeight);
    painter.setClipRect(QRectF(0, 0, kStageWidth, kStageHeight));
    painter.fillRect(QRectF(0, 0, kStageWidth, kStageHeight),
                     blackBackground_ ? QColor(0, 0, 0) : QColor(0x1C, 0x1A, 0x24));

    QFont font = painter.font();
    auto setFont = [&](int px, bool bold = false) {
        font.setPixelSize(px);
        font.setBold(bold);
        painter.setFont(font);
    };
    auto text = [&](double x, double y, double width, const QString& s, const QColor& c) {
        painter.setPen(c);
        const QFontMetrics fm(painter.font());
        painter.drawText(QPointF(x, y), fm.elidedText(s, Qt::ElideRight, static_cast<int>(width)));
    };

    setFont(22, true);
    text(20, 32, 500, "Stand-in movie", QColor(0xE8, 0xE4, 0xF0));
    setFont(12);
    if (!loaded_) {
        text(20, 52, 760, "No movie loaded.", QColor(0xA0, 0xA0, 0xB0));
        painter.restore();
        return;
    }
    const QString info = QString("frame %1   floor %2 (%3)   save %4   %5")
                             .arg(FrameNum())
                             .arg(vcl::FromUtf8(Var("_root.chaps")))
                             .arg(floor_.fromHost ? "from the host" : "built-in")
                             .arg(saveName_.empty() ? QString("-") : vcl::FromUtf8(saveName_))
                             .arg(vcl::FromUtf8(appPath_));
    text(20, 52, 760, info, QColor(0xA0, 0xA0, 0xB0));

    // The floor.
    constexpr double gx = 20, gy = 70, cw = 34, ch = 24;
    auto roleColor = [&](int cell) -> std::optional<QColor> {
        const auto& p = floor_.props;
        if (cell == p[5] || cell == p[6]) return QColor(0xC0, 0x30, 0x30);    // boss
        if (cell == p[19] || cell == p[20]) return QColor(0xD8, 0xB0, 0x30);  // treasure
        if (cell == p[4]) return QColor(0x40, 0xA0, 0x50);                    // shop
        if (cell == p[7] || cell == p[8]) return QColor(0x80, 0x50, 0xB0);    // secret
        if (cell == p[9]) return QColor(0xD0, 0x70, 0x20);                    // miniboss
        if (cell == p[10] || cell == p[11] || cell == p[15] || cell == p[16] || cell == p[18])
            return QColor(0x40, 0x80, 0xC0);  // arcade, challenge, curse, sacrifice, library
        return std::nullopt;
    };
    for (int i = 0; i < standin::kCells; ++i) {
        const QRectF r(gx + (i % standin::kColumns) * cw, gy + (i / standin::kColumns) * ch, cw - 2,
                       ch - 2);
        const std::string& cell = floor_.cells[i];
        QColor fill(0x26, 0x24, 0x30);
        if (standin::IsRoom(cell)) {
            if (const auto role = roleColor(i))
                fill = *role;
            else if (standin::IsSecretRoom(cell))
                fill = QColor(0x60, 0x40, 0x88);
            else if (cell == "0.75")
                fill = QColor(0x58, 0x58, 0x60);
            else
                fill = visited_[i] ? QColor(0x90, 0x90, 0x98) : QColor(0x6C, 0x6C, 0x74);
        }
        painter.fillRect(r, fill);
    }
    const QColor player = QColor::fromRgbF(static_cast<float>(red_), static_cast<float>(green_),
                                           static_cast<float>(blue_));
    if (marker_ >= 0 && marker_ < standin::kCells) {
        const QPointF at(gx + (marker_ % standin::kColumns) * cw + (cw - 2) / 2,
                         gy + (marker_ / standin::kColumns) * ch + (ch - 2) / 2);
        painter.setPen(QColor(0, 0, 0));
        painter.setBrush(player);
        painter.drawEllipse(at, 7.0, 7.0);
        painter.setBrush(Qt::NoBrush);
    } else {
        text(gx, gy + standin::kRows * ch + 14, 340,
             marker_ == standin::kDevilRoom ? "In the Satan/Angel room (166)"
                                            : "In the \"I Am Error\" room (169)",
             QColor(0xF0, 0xC0, 0x60));
    }

    // The player.
    const QColor plain(0xD8, 0xD8, 0xE0);
    painter.fillRect(QRectF(20, 290, 16, 16), player);
    text(44, 303, 340, "Player", plain);
    text(20, 326, 360,
         QString("Hearts %1/%2   Spirit %3   Luck %4")
             .arg(vcl::FromUtf8(Var("_root.a.player.hp")), vcl::FromUtf8(Var("_root.mhp")),
                  vcl::FromUtf8(Var("_root.armor")), vcl::FromUtf8(Var("_root.luck"))),
         plain);
    text(20, 344, 360,
         QString("Coins %1   Bombs %2   Keys %3")
             .arg(vcl::FromUtf8(Var("_root.coins")), vcl::FromUtf8(Var("_root.bombs")),
                  vcl::FromUtf8(Var("_root.keys"))),
         plain);
    QStringList owned;
    for (const std::string& id : cols_) {
        const int n = ToInt(id, 0);
        owned << (n >= 1 && n <= kItemCount ? vcl::FromUtf8(ItemNameFromId(n)) : vcl::FromUtf8(id));
    }
    text(20, 362, 360, "Items: " + (owned.isEmpty() ? QString("none") : owned.join(", ")), plain);
    text(20, 380, 360,
         QString("Trinkets %1, %2   Card/pill %3")
             .arg(vcl::FromUtf8(Var("_root.trix")), vcl::FromUtf8(Var("_root.atrix")),
                  vcl::FromUtf8(Var("_root.pilc"))),
         plain);
    if (!lastNumber_.empty()) text(20, 398, 360, vcl::FromUtf8(lastNumber_), plain);
    // The character and the ten item pools, which challenges and the pool editor change.
    QStringList poolSizes;
    for (const auto& pool : pools_) poolSizes << QString::number(pool.size());
    text(20, 416, 360,
         QString("Character %1   Pool sizes %2")
             .arg(vcl::FromUtf8(Var("_root.skiner")), poolSizes.join(' ')),
         plain);
    text(20, 434, 360, "Arrow keys or W A S D walk; R starts a new run.", QColor(0xA0, 0xA0, 0xB0));
    // The save: the file, elided in its middle so that its name shows, and what was read.
    {
        const QString file = vcl::FromUtf8(save_.FileLine());
        painter.setPen(plain);
        painter.drawText(QPointF(20, 458),
                         QFontMetrics(painter.font()).elidedText(file, Qt::ElideMiddle, 360));
        painter.drawText(QRectF(20, 464, 360, 48), Qt::TextWordWrap,
                         vcl::FromUtf8(save_.StateLine()));
    }

    // The last calls received, newest last.
    setFont(12, true);
    text(400, 82, 380, "Calls from the host", QColor(0xE8, 0xE4, 0xF0));
    setFont(11);
    double y = 100;
    for (const auto& line : calls_) {
        text(400, y, 380, vcl::FromUtf8(line), QColor(0x9C, 0xC8, 0xA0));
        y += 16;
    }

    PaintAnimation(painter);

    // The texts of displayTextInfo, where the game put them.
    const double ox = standin::ParseNumber(Var("_root._x")).value_or(0);
    const double oy = standin::ParseNumber(Var("_root._y")).value_or(0);
    const double sx = standin::ParseNumber(Var("_root._xscale")).value_or(125) / 100.0;
    const double sy = standin::ParseNumber(Var("_root._yscale")).value_or(125) / 100.0;
    for (const auto& t : texts_) {
        const double px = std::clamp(t.size * sy, 1.0, 300.0);
        font.setPixelSize(static_cast<int>(px));
        font.setBold(false);
        painter.setFont(font);
        painter.setPen(ColorOf(t.color));
        const QFontMetricsF fm(font);
        // A Flash text field's x, y is its top left corner.
        painter.drawText(QPointF(ox + t.x * sx, oy + t.y * sy + fm.ascent()),
                         vcl::FromUtf8(t.text));
    }
    painter.restore();
}

// An ember drifting over a glowing floor: gradients, a moving highlight and a wave, the kind of
// picture a recording has to cope with.
void StandInMovie::PaintAnimation(QPainter& painter) const {
    const QRectF box(400, 310, 380, 270);
    const double t = tick_ * 0.033;
    QLinearGradient floor(box.topLeft(), box.bottomRight());
    const int hue = static_cast<int>(tick_ * 2) % 360;
    floor.setColorAt(0, QColor::fromHsv(hue, 120, 60));
    floor.setColorAt(1, QColor::fromHsv((hue + 60) % 360, 160, 30));
    painter.fillRect(box, floor);
    painter.save();
    painter.setClipRect(box);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The wave.
    QPainterPath wave;
    for (int i = 0; i <= 76; ++i) {
        const double x = box.left() + i * 5;
        const double y = box.top() + 200 + 30 * std::sin(i * 0.25 + t * 3);
        if (i == 0)
            wave.moveTo(x, y);
        else
            wave.lineTo(x, y);
    }
    painter.setPen(QPen(QColor(0xF0, 0xA0, 0x40, 200), 3));
    painter.drawPath(wave);
    // The ember.
    const QPointF at(box.center().x() + 150 * std::sin(t * 0.9),
                     box.top() + 110 + 80 * std::sin(t * 1.3));
    QRadialGradient glow(at, 42);
    glow.setColorAt(0, QColor(0xFF, 0xF4, 0xC0));
    glow.setColorAt(0.35, QColor(0xFF, 0x90, 0x20, 220));
    glow.setColorAt(1, QColor(0xFF, 0x40, 0x00, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(at, 42.0, 42.0);
    painter.restore();
}

}  // namespace

std::unique_ptr<MoviePlayer> CreateStandInMovie() { return std::make_unique<StandInMovie>(); }

}  // namespace flash
