/*
 * Implements the scripted player. The host's calls are logged and answered from the public maps.
 * Inject plays the movie's side: it records each request and keeps a stack of open request
 * indexes, so that SetReturnValue and RequestDone apply to the innermost request still running. A
 * request injected from inside a handler goes on the stack above the outer one. Return values and
 * dones that arrive with an empty stack are kept as stray.
 */
#include "window/support/scripted_player.h"

std::optional<std::string> ScriptedPlayer::Inject(const std::string& request) {
    requests.push_back({request, std::nullopt, false});
    // The record is added even with no host attached, so requests lists every attempt.
    const std::size_t index = requests.size() - 1;
    if (!host_) return std::nullopt;
    open_.push_back(index);
    host_->MovieRequest(request);
    // A host that forgot RequestDone leaves the record's done flag false.
    if (!open_.empty() && open_.back() == index) open_.pop_back();
    // The reply is read by index because a nested Inject may grow requests and move its elements.
    return requests[index].reply;
}

void ScriptedPlayer::InjectFSCommand(const std::string& command, const std::string& args) {
    if (host_) host_->MovieFSCommand(command, args);
}

std::string ScriptedPlayer::FunctionName(const std::string& call) {
    static const std::string open = "<invoke name=\"";
    const std::size_t start = call.find(open);
    if (start == std::string::npos) return "";
    const std::size_t from = start + open.size();
    const std::size_t end = call.find('"', from);
    if (end == std::string::npos) return "";
    return call.substr(from, end - from);
}

std::vector<std::string> ScriptedPlayer::CallsTo(const std::string& name) const {
    std::vector<std::string> out;
    for (const std::string& c : calls)
        if (FunctionName(c) == name) out.push_back(c);
    return out;
}

void ScriptedPlayer::Load(const std::string& path, bool exists) { loads.push_back({path, exists}); }

std::string ScriptedPlayer::CallFunction(const std::string& call) {
    calls.push_back(call);
    const std::string name = FunctionName(call);
    if (failingCalls.count(name)) throw flash::EFlashError("Error calling " + name);
    if (const auto h = handlers.find(name); h != handlers.end()) return h->second(call);
    if (const auto r = results.find(name); r != results.end()) return r->second;
    return defaultResult;
}

std::string ScriptedPlayer::GetVariable(const std::string& path) {
    reads.push_back(path);
    if (failingVariables.count(path)) throw flash::EFlashError("Error reading " + path);
    if (const auto v = variables.find(path); v != variables.end()) return v->second;
    if (unknownVariable) return *unknownVariable;
    throw flash::EFlashError("Error reading " + path);
}

void ScriptedPlayer::SetVariable(const std::string& path, const std::string& value) {
    writes.emplace_back(path, value);
    // Stored, so a later GetVariable of the same path returns it, unless the path is also in
    // failingVariables, which is checked first.
    variables[path] = value;
}

int ScriptedPlayer::FrameNum() {
    ++frameReads;
    return frame;
}

void ScriptedPlayer::SetReturnValue(const std::string& value) {
    if (open_.empty()) {
        strayReturnValues.push_back(value);
        return;
    }
    requests[open_.back()].reply = value;
}

void ScriptedPlayer::RequestDone() {
    if (open_.empty()) {
        ++strayDones;
        return;
    }
    requests[open_.back()].done = true;
    open_.pop_back();
}

void ScriptedPlayer::Key(bool down, int vk) { keys.emplace_back(down, vk); }

void ScriptedPlayer::Paint(QPainter&, const QRect&) { ++paints; }

std::optional<std::string> ScriptedPlayer::InjectCommand(const std::string& kind,
                                                         const std::string& payload) {
    if (!host_) return "no host";
    return host_->MovieCommand(kind, payload);
}
