#pragma once
// Runs Qt's event loop in a test until something has happened.

#include <chrono>
#include <functional>

namespace window_support {

// Runs the event loop until the condition holds; false when it did not within the limit.
bool ProcessEventsUntil(const std::function<bool()>& condition,
                        std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace window_support
