/*
 * Turns two successive gamepad states into key events: one per button, one for the triggers
 * together, and two per stick axis. Each event compares the current state with the previous one.
 * HurtVibration picks vibration values from a number x.
 */
#include "pad/core/pad_keys.h"

namespace pad {

namespace {

// A button's bit in PadState::buttons and the key code it reports.
struct ButtonRow {
    std::uint16_t bit;
    int vk;
};

constexpr ButtonRow kButtons[] = {
    {kButtonA, 40},  {kButtonB, 39},   {kButtonX, 37},      {kButtonY, 38},
    {kDpadLeft, 65}, {kDpadRight, 68}, {kDpadUp, 87},       {kDpadDown, 83},
    {kBack, 32},     {kStart, 80},     {kLeftShoulder, 69}, {kRightShoulder, 81},
};

// One axis direction: sign +1 for beyond +threshold, -1 for beyond -threshold.
void Axis(int now, int last, int threshold, int sign, int vk, std::vector<PadKey>& out) {
    // Multiplying by sign lets the same tests serve the negative direction: with sign -1, a value
    // below -threshold becomes n above threshold. Only the call where the value crosses reports,
    // and a value equal to threshold reports nothing.
    const int n = now * sign;
    const int l = last * sign;
    if (n > threshold && l < threshold)
        out.push_back({vk, true});
    else if (n < threshold && l > threshold)
        out.push_back({vk, false});
}

}  // namespace

std::vector<PadKey> PadKeys(const PadState& now, const PadState& last) {
    std::vector<PadKey> out;
    for (const ButtonRow& b : kButtons) {
        // A held button reports a press on every call. A release is reported once, on the call
        // where last has the bit and now does not.
        if (now.buttons & b.bit)
            out.push_back({b.vk, true});
        else if (last.buttons & b.bit)
            out.push_back({b.vk, false});
    }
    const int t = kTriggerThreshold;
    // Either trigger crossing t gives code 32, the same code as kBack. One trigger going in wins
    // over the other going out in the same call, and a value exactly at t starts nothing.
    const bool triggerIn = (now.leftTrigger > t && last.leftTrigger < t) ||
                           (now.rightTrigger > t && last.rightTrigger < t);
    const bool triggerOut = (now.leftTrigger < t && last.leftTrigger > t) ||
                            (now.rightTrigger < t && last.rightTrigger > t);
    if (triggerIn)
        out.push_back({32, true});
    else if (triggerOut)
        out.push_back({32, false});
    Axis(now.leftX, last.leftX, kLeftStickThreshold, +1, 68, out);
    Axis(now.leftX, last.leftX, kLeftStickThreshold, -1, 65, out);
    Axis(now.leftY, last.leftY, kLeftStickThreshold, +1, 87, out);
    Axis(now.leftY, last.leftY, kLeftStickThreshold, -1, 83, out);
    Axis(now.rightX, last.rightX, kRightStickThreshold, +1, 39, out);
    Axis(now.rightX, last.rightX, kRightStickThreshold, -1, 37, out);
    Axis(now.rightY, last.rightY, kRightStickThreshold, +1, 38, out);
    Axis(now.rightY, last.rightY, kRightStickThreshold, -1, 40, out);
    return out;
}

Vibration HurtVibration(double x) {
    // x of 0.9 or more gives 55000 for the first value. x above 0.6 gives 25 for the third, else
    // 10. For example, x = 0.7 gives {30000, 50000, 25}.
    return {static_cast<std::uint16_t>(x >= 0.9 ? 55000 : 30000), 50000, x > 0.6 ? 25 : 10};
}

}  // namespace pad
