/*
 * Turns the movie's variables and counters into the "Show Stats" values and their text.
 * ComputeStats reads range, shot delay and speed, asks the movie for the damage of both sides, and
 * parses each reply with DamageFromReply. It then reads counters from _root.ups to choose one of
 * three damage rules and to add up the shot speed. FormatStat cuts each value to two decimals, and
 * StatsText joins the seven lines.
 */
#include "info/core/stats_display.h"

#include <cmath>

#include "base/movie_bridge.h"
#include "base/movie_vars.h"

using quorvane::FormatFloat;
using quorvane::ParseFloat;

namespace info {
namespace {

// An owned-item counter, _root.a.doub or the character number: a failed read is "0".
double Counter(StatsMovie& movie, const std::string& path) {
    // ParseFloat still raises on a value that is read but is not a number; the "0" default only
    // covers a failed read.
    return ParseFloat(quorvane::ReadMovieVar(movie, path, "0"));
}
double Count(StatsMovie& movie, int item) {
    // Item k's counter is the variable _root.ups.k. For example, Count(movie, 68) reads
    // "_root.ups.68".
    return Counter(movie, "_root.ups." + std::to_string(item));
}

double Damage(StatsMovie& movie, int side) {
    // Side 1 gives DamageR and side -1 gives DamageL. The reply is an XML-like text that
    // DamageFromReply cuts.
    return DamageFromReply(movie.CallFunction(
        quorvane::CallText("externalCallBackGetDmgDo", {quorvane::NumberValue(side)})));
}

// Mode 2 scales both damages by a factor from the shot delay and the range. A delay of 0
// gives an infinite t, which the limits bring back to 0.35.
double KnifeFactor(double shotDelay, double range) {
    // The limits below keep b within 0.2 to 0.35 and R at least 10, so p is at least 3.4. For any
    // delay that is not NaN the result lies between 5.4 and 6. Example: delay 2 and range 10 give
    // t = 1, b = 0.35, r = 5.1, R = 10, p = 3.7, and a result of 5.7.
    const double t = (0.2 / shotDelay) * 10;
    double b = t;
    if (b > 0.35) b = 0.35;
    if (b < 0.2) b = 0.2;
    const double r = range * 0.51;
    const double R = r > 10 ? r : 10;
    const double p = (b * 0.2 + 0.3) * R;
    double f = p;
    if (f < 0) f = 0;
    if (f > 4) f = 4;
    return f + 2;
}

}  // namespace

double DamageFromReply(std::string_view reply) {
    // 1-based positions as the original computes them; 0 means not found.
    const auto pos = [&](std::string_view tag) -> long long {
        const auto at = reply.find(tag);
        return at == std::string_view::npos ? 0 : static_cast<long long>(at) + 1;
    };
    // Example: for "<number>12.5</number>", start = 1 + 8 = 9, the end tag is at 13, length = 4
    // and from = 8, which gives "12.5". A missing end tag makes length negative, so the text stays
    // empty.
    const long long start = pos("<number>") + 8;
    const long long length = pos("</number>") - start;
    std::string_view text;
    // The start check keeps substr from throwing when the start tag sits near the end of the
    // reply.
    if (length > 0 && start <= static_cast<long long>(reply.size())) {
        const auto from = static_cast<std::size_t>(start - 1);
        text = reply.substr(from, static_cast<std::size_t>(length));
    }
    return ParseFloat(text);
}

StatsValues ComputeStats(StatsMovie& movie) {
    StatsValues v;
    v.Range = ParseFloat(movie.GetVariable("_root.firrr"));
    v.ShotDelay = ParseFloat(movie.GetVariable("_root.firra"));
    v.Speed = ParseFloat(movie.GetVariable("_root.playsp"));
    v.DamageR = Damage(movie, 1);
    v.DamageL = Damage(movie, -1);

    const double technology = Count(movie, 68);
    const double technology2 = Count(movie, 152);
    const double brimstone = Count(movie, 118);
    const double knife = Count(movie, 114);
    // A positive knife counter wins over the other three counters. Any one of those three, when
    // positive, is enough for mode 1.
    const int mode = knife > 0 ? 2 : (technology > 0 || technology2 > 0 || brimstone > 0) ? 1 : 0;

    if (mode == 0) {
        const double toughLove = Count(movie, 150);
        const double maxsHead = Count(movie, 4);
        const double martyr = Count(movie, 7);
        const double mushroom = Count(movie, 12);
        // Tooth damage is set only here, from the damage before the 1.5 scaling below. In every
        // other case it stays 0.
        if (toughLove > 0) {
            v.ToothR = v.DamageR * 3.2;
            v.ToothL = v.DamageL * 3.2;
        }
        const double doub = Counter(movie, "_root.a.doub");
        if (maxsHead != 0 || (doub != 0 && martyr != 0) || mushroom != 0) {
            v.DamageR = v.DamageR * 1.5;
            v.DamageL = v.DamageL * 1.5;
        }
    } else if (mode == 1) {
        const double innerEye = Count(movie, 2);
        const double coal = Count(movie, 132);
        // The order of these steps matters. Damage 3.5 with inner eye and coal gives 3.5 × 3 + 2 =
        // 12.5, but adding first would give 16.5.
        for (double* d : {&v.DamageR, &v.DamageL}) {
            if (innerEye > 0) *d = *d * 3;
            if (coal > 0) *d = *d + 2;
            if (brimstone > 0) *d = *d * 3;
            if (technology2 > 0) *d = *d * 0.2;
        }
    } else {
        const double f = KnifeFactor(v.ShotDelay, v.Range);
        v.DamageR = v.DamageR * f;
        v.DamageL = v.DamageL * f;
    }

    const double speedBall = Count(movie, 143);
    const double cat = Count(movie, 165);
    const double stemCells = Count(movie, 176);
    const double toothPicks = Count(movie, 183);
    const double eightBall = Count(movie, 194);
    const double sacredHeart = Count(movie, 182);
    // There is a cap but no floor. Example: speed ball 1 and cat 1 give 1.2 + 0.23 = 1.43, which
    // is capped to 1.4, while sacred heart 4 alone gives 0.
    double s = speedBall * 0.2 + 1;
    s = s + cat * 0.23;
    s = s + stemCells * 0.16;
    s = s + (toothPicks + eightBall) * 0.16;
    s = s - sacredHeart * 0.25;
    // Truncated toward zero; compared as a number so a huge value cannot overflow.
    if (std::trunc(Counter(movie, "_root.skiner")) == 6) s = s + 0.31;
    if (s > 1.4) s = 1.4;
    v.ShotSpeed = s;
    return v;
}

std::string FormatStat(double value) {
    const double hundredths = value * 100;
    // Past 2^53 a double has no fraction left to cut; the original's integer cut would fail.
    if (!std::isfinite(hundredths) || std::fabs(hundredths) >= 9007199254740992.0)
        return FormatFloat(value);
    // The cut goes toward zero: -1.239 gives -123, which shows as -1.23. Binary rounding shows
    // here too: 0.29 × 100 is just under 29, so 0.29 shows as 0.28.
    const auto whole = static_cast<long long>(std::trunc(hundredths));
    return FormatFloat(static_cast<double>(whole) * 0.01);
}

std::string StatsText(const StatsValues& v) {
    std::string out;
    out += "Damage R: " + FormatStat(v.DamageR) + "\r\n";
    out += "Damage L: " + FormatStat(v.DamageL) + "\r\n";
    out += "Tooth Damage: " + FormatStat(v.ToothR) + " - " + FormatStat(v.ToothL) + "\r\n";
    out += "Speed: " + FormatStat(v.Speed) + "\r\n";
    out += "Shot Delay: " + FormatStat(v.ShotDelay) + "\r\n";
    out += "Range: " + FormatStat(v.Range) + "\r\n";
    // The last line has no CR LF after it.
    out += "Shot Speed: " + FormatStat(v.ShotSpeed);
    return out;
}

}  // namespace info
