/*
 * Gives each test a main window built on a ScriptedPlayer, in its own temporary working directory,
 * with the process-wide globals reset before and after. SetUp changes the current directory first,
 * then resets the globals and runs BeforeCreate, so files a subclass writes there exist when the
 * window is constructed. The window takes ownership of the player while the fixture keeps a raw
 * pointer to it for scripting. Request wraps a call in the movie's invoke XML and injects it,
 * returning the reply the host set.
 */
#pragma once
// A main window on the offscreen platform, in a fresh working directory, with a scripted
// movie player and a driver that answers dialogs.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <memory>

#include "cheats/core/challenge.h"
#include "cheats/core/cheat_records.h"
#include "shell/core/globals.h"
#include "shell/main_window.h"
#include "support/recording_driver.h"
#include "support/scripted_player.h"
#include "tests/support/builders.h"

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        oldDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        ResetGlobals();
        BeforeCreate();
        auto p = std::make_unique<ScriptedPlayer>();
        player = p.get();
        // From here form owns the player, so player stays valid only until form is reset.
        form = std::make_unique<TForm1>(nullptr, std::move(p));
    }
    void TearDown() override {
        // The window is destroyed while the temporary directory is still current, and only then is
        // the old directory restored.
        form.reset();
        QDir::setCurrent(oldDir);
        ResetGlobals();
    }

    // Runs before the window is created (for files FormCreate reads).
    virtual void BeforeCreate() {}

    static void ResetGlobals() {
        CurrentSeed = 12345;
        SeedChosenByUser = false;
        CurrentFloor = 0;
        PlayerColor = 16777215;
        ShowChallangeWarning = true;
        StartupItems.clear();
        StartupTrinket1 = StartupTrinket2 = 0;
        MainRandSession.Reseed(12345);
        cheats::CheatMap.clear();
        cheats::ActiveChallenge.reset();
    }

    std::optional<std::string> Request(const std::string& name, const std::string& args = "") {
        const std::string text =
            args.empty() ? "<invoke name=\"" + name + "\" returntype=\"xml\"></invoke>"
                         : "<invoke name=\"" + name + "\" returntype=\"xml\"><arguments>" + args +
                               "</arguments></invoke>";
        return player->Inject(text);
    }

    void WriteFile(const std::string& name, const std::string& bytes) {
        std::ofstream(std::filesystem::path(dir.path().toStdString()) / name, std::ios::binary)
            << bytes;
    }
    std::string ReadFile(const std::string& name) {
        return test_support::ReadWholeFile(std::filesystem::path(dir.path().toStdString()) / name);
    }
    std::string PathOf(const std::string& name) const {
        return (dir.path() + "/" + QString::fromStdString(name)).toStdString();
    }

    QTemporaryDir dir;
    QString oldDir;
    // Built with the fixture before SetUp runs, so it is registered before the window exists. It
    // is unregistered only when the fixture is destroyed, after TearDown has destroyed the window.
    RecordingDriver driver;
    ScriptedPlayer* player = nullptr;
    std::unique_ptr<TForm1> form;
};
