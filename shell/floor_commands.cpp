// The floor tools of the main menu: "Teleport to Room", "Go to Floor" and "Floor Editor".

#include <algorithm>
#include <cmath>

#include "base/movie_bridge.h"
#include "floors/core/floor_edits.h"
#include "floors/floor_editor.h"
#include "floors/teleport_dialogs.h"
#include "platform/vcl/application.h"
#include "platform/vcl/up_down.h"
#include "shell/main_window.h"

void TForm1::eleporttoRoom1Click(QObject*) {
    if (ShockwaveFlash1->FrameNum() != 1) return;
    TForm11 dialog(this);
    dialog.ReadSnapshot(*ShockwaveFlash1, imgListRoomIcons);
    if (vcl::Application().ShowModal(dialog) != vcl::mrOk) return;
    if (dialog.ValidChoice())
        ShockwaveFlash1->CallFunction(floors::RoomTeleportCall(dialog.SelectedRoom));
}

void TForm1::eleporttoFloor1Click(QObject*) {
    if (ShockwaveFlash1->FrameNum() != 1) return;
    TForm12 dialog(this);
    // The up-down keeps 1 to 11; a huge chapter number opens at 11 rather than failing.
    const double chapter =
        std::trunc(quorvane::ParseFloat(ShockwaveFlash1->GetVariable("_root.chaps")));
    dialog.UpDown1->SetPosition(static_cast<int>(std::clamp(chapter, 1.0, 11.0)));
    if (vcl::Application().ShowModal(dialog) != vcl::mrOk) return;
    const floors::FloorTeleport to = floors::FloorTeleportOf(dialog.UpDown1->Position());
    if (to.Heaven) ShockwaveFlash1->SetVariable("_root.heaven", "2");
    ShockwaveFlash1->CallFunction(floors::FloorTeleportCall(to.Index));
}

void TForm1::FloorEditor1Click(QObject*) {
    if (ShockwaveFlash1->FrameNum() != 1) return;
    TForm21 dialog(this);
    dialog.ReadFloor(*ShockwaveFlash1, imgListRoomIcons);
    if (vcl::Application().ShowModal(dialog) != vcl::mrOk) return;
    // The call text is whole before anything is sent; when the floor call fails the
    // teleport does not go out.
    ShockwaveFlash1->CallFunction(dialog.FloorCall());
    ShockwaveFlash1->CallFunction(floors::RoomTeleportCall(floors::kStartRoom));
}
