#pragma once
// Waiting in tests for what another process or thread does, when nothing signals it.

#include <chrono>
#include <functional>
#include <thread>

namespace test_support {

// Polls the condition every 10 ms; false once the limit has passed without it holding.
inline bool Until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace test_support
