// The private X display counts as ready only once its window manager runs and frames a
// window, whatever the locale of the test; a window manager that dies at once, or frames
// nothing, leaves no display but a reason.

#include "blackbox/support/x_display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using blackbox::XDisplay;

// Sets an environment variable for one scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* key, const char* value) : key_(key) {
        if (const char* old = std::getenv(key)) old_ = old;
        ::setenv(key, value, 1);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(key_, old_->c_str(), 1);
        else
            ::unsetenv(key_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* key_;
    std::optional<std::string> old_;
};

struct StartCase {
    const char* name;
    std::vector<std::string> windowManager;  // empty: twm
    bool ready;
    const char* why;  // part of Why() when not ready
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class XDisplayStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(XDisplayStart, IsReadyOnlyWhenTheWindowManagerFramesAWindow) {
    // The locale most machines have; the window manager must not depend on it.
    ScopedEnv lang("LANG", "C.UTF-8");
    ScopedEnv all("LC_ALL", "C.UTF-8");
    XDisplay display(XDisplay::Options{GetParam().windowManager});
    if (display.ToolMissing()) GTEST_SKIP() << display.Why();
    if (GetParam().ready) {
        ASSERT_FALSE(display.Name().empty()) << display.Why();
        EXPECT_TRUE(display.FramesAWindow()) << "the window manager stopped framing windows";
    } else {
        EXPECT_TRUE(display.Name().empty()) << "counted ready: " << display.Name();
        EXPECT_NE(display.Why().find(GetParam().why), std::string::npos) << display.Why();
    }
}

// The two failures copy what twm does where it cannot open its fonts: it marks the root
// window as managed, and then exits, or (had it hung) stays without framing anything.
const char* const kMarkRoot = "xprop -root -f _MIT_PRIORITY_COLORS 32c -set _MIT_PRIORITY_COLORS 0";

INSTANTIATE_TEST_SUITE_P(
    WindowManagers, XDisplayStart,
    ::testing::Values(
        StartCase{"TwmInAUtf8Locale", {}, true, ""},
        StartCase{"MarksTheRootAndExits", {"sh", "-c", kMarkRoot}, false, "exited with code 0"},
        StartCase{"MarksTheRootAndFramesNothing",
                  {"sh", "-c", std::string(kMarkRoot) + " && exec sleep 600"},
                  false,
                  "framed no window"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
