#pragma once
// The floor generator behind the movie's genMap request: grows a floor of rooms on the 10 x 8
// grid from the start cell 35 and hands out the special rooms, drawing from MainRand or from
// the floor's own stream of the session.

#include <array>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/random_streams.h"
#include "cheats/core/cheat_records.h"

// Every refusal of a genMap request: bad request text, a target no floor can meet, or a
// target so improbable that the time bound ran out.
class FloorGenError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class OriginalTovikMapGen {
  public:
    // mainRand is MainRand, session is MainRandSession, cheats is CheatMap; all must outlive
    // the object.
    OriginalTovikMapGen(MTRand& mainRand, RandSession& session, const cheats::CheatMapType& cheats);

    // Field order and names as the record has them.
    std::vector<double> Grid;
    std::vector<std::int32_t> Frontier;
    std::vector<std::int32_t> DeadEnds;
    std::vector<std::int32_t> MinibossPool;
    std::int32_t CandidateCell = -1;
    std::int32_t WorkValue = 0;
    std::int32_t NeighboursOk = 0;
    std::int32_t NeighboursAllRooms = 0;
    std::int32_t GrowthCount = 0;
    std::int32_t RoomTarget = 10;
    std::int32_t ChildCount = 0;
    std::int32_t LastCellState = 0;
    std::int32_t CurrentCell = -1;
    std::int32_t RoomsPlaced = 0;
    std::int32_t FloorNumber = -1;
    std::int32_t BossCell = -1;
    std::int32_t SecondBossCell = -1;
    std::int32_t SecretCell = -1;
    std::int32_t TopSecretCell = -1;
    bool XlFloor = false;
    std::int32_t StartCellCopy = -1;
    std::int32_t StartCell = -1;
    std::int32_t TreasureCell = -1;
    std::int32_t ShopCell = -1;
    std::int32_t SecondTreasureCell = -1;
    std::int32_t MinibossCell = -1;
    std::int32_t ArcadeCell = -1;
    std::int32_t ChallengeCell = -1;
    std::int32_t SpareCell12 = -1;
    std::int32_t SpareCell13 = -1;
    std::int32_t SpareCell14 = -1;
    std::int32_t CurseCell = -1;
    std::int32_t SacrificeCell = -1;
    std::int32_t SpareValue17 = 0;
    std::int32_t LibraryCell = -1;
    std::int32_t TreasureRule = -1;
    std::int32_t ArcadeGate = 0;
    bool SacrificeChallengeBonus = false;
    bool LibraryBonus = false;
    bool CurseBonus = false;
    bool FixSecretPlacement = false;
    bool UseSeededStreams = false;
    MTRand* UnseededRand;

    // Runs attempts until one passes the floor's tests. Throws FloorGenError, before drawing
    // anything, when RoomTargetReachable says no floor can meet the target, and when TimeLimit
    // has passed without a floor.
    void Generate();

    // floor(t * n / 2^32) of one output t of the floor's source; n > 0.
    std::int32_t DrawBelow(std::int32_t n);
    void TryAddRoom(std::int32_t n);
    std::int32_t TakeDeadEnd();
    std::int32_t CellState(std::int32_t cell);

    // Attempts the last Generate() made, the accepted one included.
    int Attempts() const { return attempts_; }
    // The generator that the draws of the next Generate() come from.
    MTRand& Source();

    // The search is bounded by time, not by a count of attempts: a reachable target of low
    // chance (45 rooms and more) can need millions of attempts, and a count low enough to stop
    // a hopeless search soon refuses those. The movie waits for the reply meanwhile.
    static constexpr std::chrono::milliseconds MaxTime{5000};
    // Generate() gives up once this much time has gone and an attempt has failed; lowered only
    // by tests.
    std::chrono::nanoseconds TimeLimit = MaxTime;

    // Whether some attempt can meet the target on such a floor at all; the original tried
    // forever otherwise. The bounds follow from the algorithm:
    // - Growth keeps the rooms an induced tree of the grid without column 0 (each room touches
    //   one room when it is added), whose largest size is 52 cells, start included.
    // - A floor needs six dead ends (five on floor 1): boss, top secret and four (three) left
    //   for the validity test. Counting leaves, a tree needs 8 grown rooms for six leaves, 7 for
    //   five.
    // - An XL floor grows one room short of its target and needs an extra room beside a room
    //   that is neither a dead end nor the boss; searching every growth of up to 10 rooms
    //   shows the smallest targets are 11 (8 on floor 1).
    // - An XL floor's rooms, start excluded, lie in the 72 cells of columns 1..9 and leave
    //   empty the boss cell and a neighbour of it: at most 69.
    static bool RoomTargetReachable(std::int32_t roomTarget, bool xlFloor,
                                    std::int32_t floorNumber);
    static std::int32_t MinRoomTarget(bool xlFloor, std::int32_t floorNumber);
    static std::int32_t MaxRoomTarget(bool xlFloor);

  private:
    struct CheatFlags {
        bool ForceMiniboss, ForceSacrifice, ForceLibrary, ForceCurse, ForceChallenge, ForceArcade;
        bool NoTreasure, TwoTreasures, KeepItemShop;
        bool AnyForced() const {
            return ForceMiniboss || ForceSacrifice || ForceLibrary || ForceCurse ||
                   ForceChallenge || ForceArcade;
        }
    };

    bool Occupied(std::int32_t n) const { return Grid[n] > 0; }
    int OccupiedNeighbours(std::int32_t n) const;
    int RoomNeighboursBesideTopSecret(std::int32_t n) const;  // k(n)
    bool Attempt(const CheatFlags& cheats);                   // false: rejected
    void PlaceSecretAndExtraRooms();
    bool StartIsStuck() const;  // no step of the start cell can add a room

    // The secret-room search, sped up: a try whose cell can change nothing is skipped, and a
    // stretch of tries in which no cell can change anything only uses up its draws.
    struct Look {
        int nb = 0;    // occupied neighbours
        int ok = 0;    // NeighboursOk
        int nar = 1;   // NeighboursAllRooms
        int last = 0;  // LastCellState
    };
    Look Examine(std::int32_t cell) const;  // what the try's neighbour test gives, no side effects
    bool Placeable(std::int32_t cell, int nb) const;
    bool SecretTry(std::int32_t cell, int t);  // one try at a cell; true when it added a room
    int MarkEvents(std::array<std::array<bool, 80>, 3>& events);
    MTRand& Src() { return source_ ? *source_ : Source(); }
    void HandOutSpecialRooms(const CheatFlags& cheats);
    bool ExitTestPasses() const;

    RandSession& session_;
    const cheats::CheatMapType& cheats_;
    MTRand* source_ = nullptr;
    int attempts_ = 0;
    std::vector<std::int32_t> snapshot_;
    std::vector<std::int32_t> fallback_;
    // During the secret search: CellState's 0 causes per cell, and k of every cell.
    std::array<std::uint8_t, 80> marks_{};
    std::array<std::uint8_t, 80> k_{};
    int cellsWithKAbove2_ = 0;
};
