#pragma once
// A movie player for tests: canned variables and call results, everything the host sends
// recorded, and movie requests injected on demand.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/flash/movie_player.h"

class ScriptedPlayer : public flash::MoviePlayer {
  public:
    // --- Canned answers ---------------------------------------------------------------
    // GetVariable gives variables[path]; a path in failingVariables raises EFlashError; any
    // other path gives unknownVariable, or raises when that is unset. SetVariable also
    // stores the value, as the movie would.
    std::map<std::string, std::string> variables;
    std::set<std::string> failingVariables;
    std::optional<std::string> unknownVariable;

    // CallFunction, by the function's name in the call text: a name in failingCalls raises
    // EFlashError, else handlers[name](call), else results[name], else defaultResult.
    std::map<std::string, std::function<std::string(const std::string& call)>> handlers;
    std::map<std::string, std::string> results;
    std::set<std::string> failingCalls;
    std::string defaultResult = "<undefined/>";

    // What FrameNum reports (1: a game is running).
    int frame = 1;

    // --- Records ----------------------------------------------------------------------
    struct LoadRecord {
        std::string path;
        bool exists = false;
    };
    struct RequestRecord {
        std::string text;
        std::optional<std::string> reply;  // the last SetReturnValue while it ran
        bool done = false;                 // RequestDone came before Inject returned
    };
    std::vector<std::string> calls;  // every call text, failed ones included
    std::vector<std::string> reads;  // every GetVariable path
    std::vector<std::pair<std::string, std::string>> writes;
    std::vector<LoadRecord> loads;
    std::vector<std::pair<bool, int>> keys;      // (down, virtual-key code)
    std::vector<RequestRecord> requests;         // in the order they were injected
    std::vector<std::string> shown;              // what the host told it it shows
    std::vector<std::string> strayReturnValues;  // SetReturnValue outside any request
    int strayDones = 0;                          // RequestDone outside any request
    int frameReads = 0;
    int paints = 0;

    // --- Driving the host ---------------------------------------------------------------
    // Sends a movie request to the attached host; returns the reply set while it ran, or
    // nullopt when none was set (or no host is attached). May be called from a handler,
    // for a request that arrives while a call is outstanding.
    std::optional<std::string> Inject(const std::string& request);
    void InjectFSCommand(const std::string& command, const std::string& args);
    // A command of an outside driver (click, answer, window), as the movie peer hands it on;
    // nullopt when the host did it, else its error text.
    std::optional<std::string> InjectCommand(const std::string& kind, const std::string& payload);
    flash::PlayerHost* Host() const { return host_; }

    // The name in a call text "<invoke name="NAME" ...>"; empty when there is none.
    static std::string FunctionName(const std::string& call);

    // The calls to one function, in order.
    std::vector<std::string> CallsTo(const std::string& name) const;

    // --- MoviePlayer ------------------------------------------------------------------
    void Attach(flash::PlayerHost* host) override { host_ = host; }
    void Load(const std::string& path, bool exists) override;
    std::string CallFunction(const std::string& call) override;
    std::string GetVariable(const std::string& path) override;
    void SetVariable(const std::string& path, const std::string& value) override;
    int FrameNum() override;
    void SetReturnValue(const std::string& value) override;
    void RequestDone() override;
    void Key(bool down, int vk) override;
    void Paint(QPainter& painter, const QRect& area) override;
    void Shown(const std::string& what) override { shown.push_back(what); }

  private:
    flash::PlayerHost* host_ = nullptr;
    std::vector<std::size_t> open_;  // indexes into requests, innermost last
};
