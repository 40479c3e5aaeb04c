#pragma once
// The "Show Stats" arithmetic: what the command reads from the movie, in its order, the damage
// and shot-speed rules, and the memo's text.

#include <string>
#include <string_view>

namespace info {

// The movie as the stats command reads it: the Flash control, or a test's fake. Both raise
// (any std::exception) when the read or the call fails.
class StatsMovie {
  public:
    virtual ~StatsMovie() = default;
    virtual std::string GetVariable(const std::string& path) = 0;
    virtual std::string CallFunction(const std::string& call) = 0;
};

struct StatsValues {
    double DamageR = 0;
    double DamageL = 0;
    double ToothR = 0;
    double ToothL = 0;
    double Speed = 0;
    double ShotDelay = 0;
    double Range = 0;
    double ShotSpeed = 0;
};

// The damage in a reply of externalCallBackGetDmgDo: the text between the first "<number>"
// and the first "</number>", cut as the original's 1-based copy cuts it (empty when the end
// tag is missing or comes first). Raises quorvane::EConvertError when that is not a number.
double DamageFromReply(std::string_view reply);

// Reads everything the command reads, in its order, and applies the rules. Whatever a read,
// a call or a number conversion raises passes through. A shot delay of 0 or values that
// overflow give infinite working values, never an error.
StatsValues ComputeStats(StatsMovie& movie);

// A shown value: cut (not rounded) to two decimals, in the general float form. Values too
// large for the cut to matter (or not finite) are shown as they are.
std::string FormatStat(double value);

// The memo's seven lines, CR LF between them.
std::string StatsText(const StatsValues& values);

}  // namespace info
