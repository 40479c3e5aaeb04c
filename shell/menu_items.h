#pragma once
// The main menu's items in display order: the one list of them. A new command is a row here,
// its action in main_window.ui, its handler `NameClick` in the shell file of its capability,
// and its row in the menu table of tests/window/main_window_test.cpp. A window it opens adds
// its row to tests/support/window_table.cpp, its line to tests/window/support/window_factory.h
// and its layout case; a stored option adds its row to shell/core/settings_table.h, on a
// checkable action. The tests name whatever is missing; a row whose action is missing refuses
// the start.
// X(name): an item with a click handler; X_NO_CLICK(name): an item without one.

#define QUORVANE_MENU_ITEMS(X, X_NO_CLICK) \
    X(Backupsosol1)                        \
    X(Replacesosol1)                       \
    X(Exit1)                               \
    X(CustomChallange1)                    \
    X(EditStartingItems1)                  \
    X(RandomStartingItems1)                \
    X(GiveItem1)                           \
    X(GiveTrinket1)                        \
    X(GiveRandomPill1)                     \
    X(GiveRandomCardTrinket1)              \
    X(GiveRandomItem1)                     \
    X(Reroll1)                             \
    X(RerollD201)                          \
    X(EnableSeededRandom1)                 \
    X(RandomSeed1)                         \
    X(EditSeed1)                           \
    X(NewSeedEachRun1)                     \
    X_NO_CLICK(ConstantSpawnSeed1)         \
    X(EditCheats1)                         \
    X(eleporttoRoom1)                      \
    X(eleporttoFloor1)                     \
    X(SetColor1)                           \
    X(ShowItemsInfo1)                      \
    X(ShowI1)                              \
    X(ShowDamageOnHit1)                    \
    X(ShowEnemyHPOnHit1)                   \
    X(ShowEnemyHPNumbersOnHit1)            \
    X(EnableChallengeMode1)                \
    X(OpenChallenge1)                      \
    X(SaveChallenge1)                      \
    X(ShowInfo1)                           \
    X(FixExplosiveDiharrea1)               \
    X(FixChallangeRoomFlySpawn1)           \
    X(FixTheHabit1)                        \
    X(NewSecretMapGenAlgorithm1)           \
    X(FixTelepillsCanTeleportToDevilRoom1) \
    X(FixItemDescription1)                 \
    X(DoubleBuffering1)                    \
    X(BlackBackground1)                    \
    X(ShowStats1)                          \
    X(PoolEditor1)                         \
    X(EditUps1)                            \
    X(FloorEditor1)                        \
    X(CreateObjects1)                      \
    X(Debug1)                              \
    X(Enable1)                             \
    X(Duplicateoriginalsave1)              \
    X(Backup1)                             \
    X(Replace1)                            \
    X(akeScreenshot1)                      \
    X(ShowItems1)                          \
    X(RecordGifAnimation1)                 \
    X(SetInterval1)                        \
    X(EnableXBoxControlelr1)               \
    X(EnableVibration1)                    \
    X(MaintainRatio1)                      \
    X(FullScreen1)                         \
    X(VectorResize1)                       \
    X(UseWindowRenderingMode1)             \
    X(SetWindowSizeToDefault1)             \
    X(LimitMouseMovementToScreen1)         \
    X(About1)
