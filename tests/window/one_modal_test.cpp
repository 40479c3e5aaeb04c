// What asks a person something on its own (a worker's question, a message after background
// work) waits while a modal box or dialog is open, and runs once the last one has closed, from
// the event loop: one modal at a time, the newest answerable. Never once its context is gone.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QObject>
#include <memory>

#include "platform/vcl/application.h"
#include "support/recording_driver.h"

namespace {

struct WaitCase {
    const char* name;
    bool modalOpen;      // asked while a dialog is open
    bool nested;         // asked from a second dialog opened inside it
    bool contextGone;    // its context deleted before the dialog closes
    int runsWhileOpen;   // how often it has run when the dialogs are still open
    int runsAfterwards;  // and once they have closed and the event loop turned
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class WhenNoModal : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WhenNoModal, RunsOnceTheLastModalHasClosed) {
    const WaitCase& c = GetParam();
    RecordingDriver driver;
    auto context = std::make_unique<QObject>();
    int runs = 0;
    int runsWhileOpen = -1;
    const auto ask = [&] { vcl::Application().WhenNoModal(context.get(), [&] { ++runs; }); };
    if (c.modalOpen) {
        driver.dialogHandlers.push_back([&](QDialog&) {
            if (c.nested) {
                // Asked inside the inner one, the run waits for the dialog around it too.
                QDialog inner;
                driver.dialogHandlers.push_back([&](QDialog&) {
                    ask();
                    return int(vcl::mrOk);
                });
                vcl::Application().ShowModal(inner);
            } else {
                ask();
            }
            QCoreApplication::processEvents();
            if (c.contextGone) context.reset();
            runsWhileOpen = runs;
            return int(vcl::mrCancel);
        });
        QDialog outer;
        vcl::Application().ShowModal(outer);
        EXPECT_EQ(runsWhileOpen, c.runsWhileOpen);
    } else {
        ask();
    }
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, c.runsAfterwards);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WhenNoModal,
    ::testing::Values(WaitCase{"NoModalOpenRunsAtOnce", false, false, false, -1, 1},
                      WaitCase{"WaitsForTheOpenDialog", true, false, false, 0, 1},
                      WaitCase{"WaitsForTheOutermostOfTwo", true, true, false, 0, 1},
                      WaitCase{"NeverRunsOnceItsContextIsGone", true, false, true, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
