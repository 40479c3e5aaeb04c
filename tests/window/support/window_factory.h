#pragma once
// How a window test makes each window of the table of windows, parentless: one line a class.
// A row without its line here makes nothing, which the table's own test reports.

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "capture/gif_windows.h"
#include "cheats/challenge_dialogs.h"
#include "cheats/cheats_window.h"
#include "cheats/edit_value_dialog.h"
#include "cheats/pool_editor.h"
#include "floors/boss_list.h"
#include "floors/floor_editor.h"
#include "floors/teleport_dialogs.h"
#include "info/info_windows.h"
#include "items/item_pickers.h"
#include "items/startup_items.h"
#include "shell/game_dialogs.h"
#include "tests/support/window_table.h"

namespace window_factory {

template <typename T>
std::unique_ptr<QWidget> Make() {
    return std::make_unique<T>(nullptr);
}

// The cheats window reads no cheat files here: an empty map of its own.
inline std::unique_ptr<QWidget> MakeCheats() {
    static cheats::CheatMapType none;
    return std::make_unique<TForm5>(nullptr, none);
}

inline const std::map<std::string, std::function<std::unique_ptr<QWidget>()>>& Factories() {
    static const std::map<std::string, std::function<std::unique_ptr<QWidget>()>> factories = {
        {"TForm2", Make<TForm2>},   {"TForm3", Make<TForm3>},   {"TForm4", Make<TForm4>},
        {"TForm5", MakeCheats},     {"TForm6", Make<TForm6>},   {"TForm7", Make<TForm7>},
        {"TForm9", Make<TForm9>},   {"TForm10", Make<TForm10>}, {"TForm11", Make<TForm11>},
        {"TForm12", Make<TForm12>}, {"TForm13", Make<TForm13>}, {"TForm14", Make<TForm14>},
        {"TForm15", Make<TForm15>}, {"TForm16", Make<TForm16>}, {"TForm17", Make<TForm17>},
        {"TForm18", Make<TForm18>}, {"TForm19", Make<TForm19>}, {"TForm20", Make<TForm20>},
        {"TForm21", Make<TForm21>}, {"TForm22", Make<TForm22>}, {"TForm23", Make<TForm23>},
    };
    return factories;
}

// The window of a row of the table; null when no line above makes it.
inline std::unique_ptr<QWidget> MakeWindow(const std::string& className) {
    const auto& factories = Factories();
    const auto it = factories.find(className);
    return it == factories.end() ? nullptr : it->second();
}

}  // namespace window_factory
