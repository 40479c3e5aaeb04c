#pragma once
// The stand-in movie's object, for the files of this folder only: its state and life cycle
// (standin_movie.cpp), its drawing (standin_drawing.cpp) and the calls of the host it answers
// (standin_calls.cpp).

#include <QObject>
#include <QRect>
#include <QTimer>
#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/flash/movie_player.h"
#include "standin/standin_floor.h"
#include "standin/standin_save.h"
#include "standin/standin_values.h"

namespace standin {

constexpr std::size_t kMaxListed = 4096;  // longest list a variable write or a call may grow

// A text of displayTextInfo, as the game keeps it.
struct TextInfo {
    double x = 0;
    double y = 0;
    double size = 12;
    std::string text;
    unsigned color = 0xFFFFFF;
};

class StandInMovie final : public flash::MoviePlayer {
  public:
    StandInMovie();

    void Attach(flash::PlayerHost* host) override { host_ = host; }
    void Load(const std::string& path, bool exists) override;
    std::string CallFunction(const std::string& call) override;
    std::string GetVariable(const std::string& path) override;
    void SetVariable(const std::string& path, const std::string& value) override;
    int FrameNum() override { return loaded_ && running_ ? 1 : 0; }
    void SetReturnValue(const std::string& value) override {
        if (!replies_.empty()) replies_.back() = value;
    }
    void RequestDone() override {}
    void Key(bool down, int vk) override;
    void Paint(QPainter& painter, const QRect& area) override;
    void SetScaleMode(int mode) override;

  private:
    friend struct StandInCalls;  // the handlers of the host's calls

    // Life cycle and the requests the movie sends.
    void Reset();
    void Post(std::function<void()> job) { QTimer::singleShot(0, context_.get(), std::move(job)); }
    void Repaint() {
        if (host_) host_->MovieRepaint();
    }
    // The animation alone moved: only its part of the last picture changes.
    void RepaintAnimation() {
        if (!host_) return;
        if (animationPart_.isEmpty())
            host_->MovieRepaint();
        else
            host_->MovieRepaintPart(animationPart_);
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
    void SyncVisited();
    // Reads for our own use never create a variable the host would then find.
    std::string Var(const std::string& path) const {
        const auto it = vars_.find(path);
        return it == vars_.end() ? std::string() : it->second;
    }

    // The host's calls: listed, then answered by the handler of their name.
    void Record(const Invoke& call);
    std::string Dispatch(const Invoke& call);
    void GiveItem(int id);
    void GiveTrinket(int id);
    void RerollItems();
    void RerollPickups();
    void SetStat(int k, double v);
    void TakeLayoutFields(const Value& special);

    // Drawing.
    void PaintAnimation(QPainter& painter);

    std::unique_ptr<QObject> context_;  // owns the pending jobs: they die with the movie
    QTimer* animation_ = nullptr;
    unsigned tick_ = 0;
    QRect animationPart_;  // where the animation was last painted, in the area's units
    std::shared_ptr<char> alive_;
    flash::PlayerHost* host_ = nullptr;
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
    std::array<bool, kCells> visited_{};
    int marker_ = kStartCell;
    bool bossChallenge_ = false;

    std::deque<std::string> calls_;
    std::vector<TextInfo> texts_;
    double red_ = 1, green_ = 1, blue_ = 1;
    bool blackBackground_ = false;
    int scaleMode_ = 0;
    std::string saveName_;
    MovieSave save_;  // lives across new runs, opened at every load
    std::string appPath_;
    std::string lastNumber_;
    int rerolls_ = 0;
    int cardsDrawn_ = 0;
    int pillsDrawn_ = 0;
};

}  // namespace standin
