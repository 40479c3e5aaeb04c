// Opening links and documents through the shell: a failure is told in a message box.

#include "platform/vcl/shell_open.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "shell/game_dialogs.h"
#include "support/event_loop.h"
#include "support/recording_driver.h"

namespace fs = std::filesystem;

namespace {

using window_support::ProcessEventsUntil;

// PATH holds only a folder of ours, with or without a stand-in xdg-open.
class ShellOpenTest : public testing::Test {
  protected:
    // PATH is narrowed to the bin folder, which starts empty. The code under test therefore finds
    // an xdg-open only when a test writes one there, and TearDown puts the saved value back.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        bin = dir.path().toStdString() + "/bin";
        fs::create_directory(bin);
        // The value is copied before setenv runs, because setenv may invalidate the pointer that
        // getenv returned. When PATH is unset, oldPath stays empty.
        if (const char* p = std::getenv("PATH")) oldPath = p;
        ::setenv("PATH", bin.c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", oldPath.c_str(), 1); }

    // An xdg-open that notes it ran and ends with the status.
    void XdgOpenEndingWith(int status) {
        const std::string script = bin + "/xdg-open";
        // The script creates the marker file and then exits with the given status. The temporary
        // stream is flushed and closed at the end of this statement, before the permissions are
        // changed.
        std::ofstream(script) << "#!/bin/sh\n: > \"" << Marker() << "\"\nexit " << status << "\n";
        // owner_all sets the owner's permissions to read, write and execute. Without the execute
        // right the script could not run, and the test would act like the one with no opener at
        // all.
        fs::permissions(script, fs::perms::owner_all);
    }
    std::string Marker() const { return dir.path().toStdString() + "/ran"; }

    QTemporaryDir dir;
    std::string bin;
    std::string oldPath;
    RecordingDriver driver;
};

// With nothing on PATH, the failure is reported during the call itself, so no event processing is
// needed before the check. The text must name the missing xdg-open.
TEST_F(ShellOpenTest, WithoutAnOpenerTheFailureIsShownAtOnce) {
    vcl::ShellOpen("https://example.org/");
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes[0].caption.toStdString(), "Error");
    EXPECT_NE(driver.boxes[0].text.toStdString().find("xdg-open"), std::string::npos)
        << driver.boxes[0].text.toStdString();
}

// ShellOpen is expected to turn exit status 3 into the message below, and to learn the status only
// once the process has ended and the event loop has run.
TEST_F(ShellOpenTest, AnOpenerThatFindsNoWayToOpenItIsShownWhenItEnds) {
    XdgOpenEndingWith(3);
    vcl::ShellOpen("https://example.org/");
    EXPECT_TRUE(driver.boxes.empty());  // not waited for
    ASSERT_TRUE(ProcessEventsUntil([&] { return !driver.boxes.empty(); }));
    EXPECT_EQ(driver.boxes[0].caption.toStdString(), "Error");
    EXPECT_EQ(driver.boxes[0].text.toStdString(),
              "Cannot open https://example.org/: no program to open it with was found");
}

TEST_F(ShellOpenTest, AnOpenerThatSucceedsShowsNothing) {
    XdgOpenEndingWith(0);
    vcl::ShellOpen("https://example.org/");
    // The marker proves the script actually ran. The further 300 ms of event processing uses a
    // predicate that never holds, which gives a late box time to arrive before the check.
    ASSERT_TRUE(ProcessEventsUntil([&] { return fs::exists(Marker()); }));
    ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(driver.boxes.empty());
}

// No opener is on PATH, so the box appears synchronously. This shows that the about form's link
// handler goes through ShellOpen.
TEST_F(ShellOpenTest, TheAboutLinksGoThroughIt) {
    TForm6 about(nullptr);
    about.LinkLabel1LinkClick(about.LinkLabel1, "https://example.org/");
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes[0].caption.toStdString(), "Error");
}

}  // namespace
