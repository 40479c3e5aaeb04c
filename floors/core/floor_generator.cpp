#include "floors/core/floor_generator.h"

#include <algorithm>

using namespace cheats;

namespace {

constexpr std::int32_t kCells = 80;
constexpr std::int32_t kStart = 35;

constexpr int Column(std::int32_t n) { return n % 10; }

constexpr std::uint8_t kMarkDeadEnd = 1;  // a room still waiting in DeadEnds
constexpr std::uint8_t kMarkBlocked = 2;  // boss, second boss cell or top secret

}  // namespace

OriginalTovikMapGen::OriginalTovikMapGen(MTRand& mainRand, RandSession& session,
                                         const CheatMapType& cheats)
    : UnseededRand(&mainRand), session_(session), cheats_(cheats) {
    // The attempt loop reuses these; a pass can hold every cell plus a few re-adds of the start.
    Grid.reserve(kCells);
    Frontier.reserve(2 * kCells);
    DeadEnds.reserve(kCells);
    snapshot_.reserve(2 * kCells);
    fallback_.reserve(kCells);
}

MTRand& OriginalTovikMapGen::Source() {
    // A floor outside 0..199 names no stream of the session; it draws from MainRand instead.
    if (UseSeededStreams) {
        const int stream = FloorGenStream(FloorNumber);
        if (ValidStream(session_, stream)) return session_.Stream(stream);
    }
    return *UnseededRand;
}

std::int32_t OriginalTovikMapGen::DrawBelow(std::int32_t n) {
    // Generate() picks the source once; the choice cannot change while it runs.
    const std::uint64_t t = Src().Next();
    return static_cast<std::int32_t>((t * static_cast<std::uint32_t>(n)) >> 32);
}

int OriginalTovikMapGen::OccupiedNeighbours(std::int32_t n) const {
    const int col = Column(n);
    int count = 0;
    if (col < 9 && Occupied(n + 1)) ++count;
    if (col > 0 && Occupied(n - 1)) ++count;
    if (n >= 10 && Occupied(n - 10)) ++count;
    if (n < 70 && Occupied(n + 10)) ++count;
    return count;
}

int OriginalTovikMapGen::RoomNeighboursBesideTopSecret(std::int32_t n) const {
    const int col = Column(n);
    int count = 0;
    auto room = [&](std::int32_t c) { return Occupied(c) && c != TopSecretCell; };
    if (col < 9 && room(n + 1)) ++count;
    if (col > 0 && room(n - 1)) ++count;
    if (n >= 10 && room(n - 10)) ++count;
    if (n < 70 && room(n + 10)) ++count;
    return count;
}

void OriginalTovikMapGen::TryAddRoom(std::int32_t n) {
    if ((Grid[n] == 0 && OccupiedNeighbours(n) < 2 && GrowthCount < RoomTarget) || n == kStart) {
        Grid[n] = 1;
        Frontier.push_back(n);
        ++ChildCount;
        if (n != kStart) ++GrowthCount;
    }
}

std::int32_t OriginalTovikMapGen::TakeDeadEnd() {
    if (DeadEnds.empty()) return -1;
    const std::int32_t i = DrawBelow(static_cast<std::int32_t>(DeadEnds.size()));
    const std::int32_t cell = DeadEnds[i];
    DeadEnds.erase(DeadEnds.begin() + i);
    return cell;
}

// The secret search itself runs Examine: the same test, with the dead ends looked up in a table.
std::int32_t OriginalTovikMapGen::CellState(std::int32_t cell) {
    std::int32_t s = 1;
    if (!(Grid[cell] > 0)) {
        s = 2;
        NeighboursAllRooms = 0;
    }
    if (cell == BossCell || cell == SecondBossCell || cell == TopSecretCell) {
        s = 0;
        NeighboursAllRooms = 0;
    }
    if (s == 1 && std::find(DeadEnds.begin(), DeadEnds.end(), cell) != DeadEnds.end()) s = 0;
    if (cell == SecretCell) {
        s = 0;
        NeighboursAllRooms = 0;
    }
    LastCellState = s;
    return s;
}

bool OriginalTovikMapGen::ExitTestPasses() const {
    return RoomsPlaced >= RoomTarget && Grid.size() > 1 && BossCell != 45 && BossCell != 25 &&
           BossCell != 36 && BossCell != 34 && (SecretCell != -1 || FloorNumber >= 3);
}

void OriginalTovikMapGen::Generate() {
    if (!RoomTargetReachable(RoomTarget, XlFloor, FloorNumber))
        throw FloorGenError("genMap: no floor can have " + std::to_string(RoomTarget) + " rooms (" +
                            (XlFloor ? "XL floor" : "floor") + " " + std::to_string(FloorNumber) +
                            ")");
    source_ = &Source();
    struct SourceReset {
        MTRand*& source;
        ~SourceReset() { source = nullptr; }
    } reset{source_};
    attempts_ = 0;

    Grid.clear();
    BossCell = 45;
    const CheatFlags flags{CheatActive(cheats_, "Miniboss Room Always Spawns"),
                           CheatActive(cheats_, "Sacrifice Room Always Spawns"),
                           CheatActive(cheats_, "Library Always Spawns"),
                           CheatActive(cheats_, "Curse Room Always Spawns"),
                           CheatActive(cheats_, "Challenge Room Always Spawns"),
                           CheatActive(cheats_, "Arcade Always Spawns"),
                           CheatActive(cheats_, "Treasure Room Never Spawns"),
                           CheatActive(cheats_, "Two Treasure Rooms Always Spawn"),
                           CheatActive(cheats_, "Item/Shop Rooms Until Chest")};

    const auto start = std::chrono::steady_clock::now();
    while (!ExitTestPasses()) {
        if (attempts_ > 0 && std::chrono::steady_clock::now() - start >= TimeLimit)
            throw FloorGenError("genMap: no floor with " + std::to_string(RoomTarget) +
                                " rooms found in " + std::to_string(attempts_) + " attempts");
        ++attempts_;
        Attempt(flags);
    }
}

bool OriginalTovikMapGen::Attempt(const CheatFlags& cheats) {
    // A fresh grid with the start room.
    DeadEnds.clear();
    Grid.assign(kCells, 0.0);
    Frontier.clear();
    snapshot_.clear();
    TryAddRoom(kStart);
    DrawBelow(4);
    GrowthCount = 0;
    if (XlFloor) --RoomTarget;

    // Growth, pass by pass.
    double c = 0.0;
    while (c < 300) {
        // Without the start put back, an empty frontier stays empty: the remaining passes
        // would change nothing and draw nothing.
        if (Frontier.empty() && RoomTarget <= 15) break;
        snapshot_.assign(Frontier.begin(), Frontier.end());
        Frontier.clear();
        if (RoomTarget > 15) TryAddRoom(kStart);
        for (const std::int32_t x : snapshot_) {
            CurrentCell = x;
            ChildCount = 0;
            if (DrawBelow(2) == 0 && Column(x) < 9) TryAddRoom(x + 1);
            if (DrawBelow(2) == 0 && Column(x) > 1) TryAddRoom(x - 1);
            if (DrawBelow(2) == 0 && x < 70) TryAddRoom(x + 10);
            if (DrawBelow(2) == 0 && x > 10) TryAddRoom(x - 10);
            if (ChildCount == 0 && x != kStart) DeadEnds.push_back(x);
        }
        if (Frontier.size() < 2) c -= 0.5;
        c += 1;
        if (RoomTarget > 15 && Frontier.size() == 1 && Frontier[0] == kStart && c < 300 &&
            StartIsStuck()) {
            // Only the start is left and it can add nothing: every remaining pass would draw
            // its four numbers and count half.
            Src().Discard(static_cast<std::int64_t>((300 - c) * 2) * 4);
            break;
        }
    }

    if (XlFloor) ++RoomTarget;
    StartCellCopy = kStart;
    StartCell = kStart;
    RoomsPlaced = GrowthCount;

    // The dead end found last holds the boss.
    if (!DeadEnds.empty()) {
        BossCell = DeadEnds.back();
        DeadEnds.pop_back();
    }

    // An XL boss takes a second cell beside it.
    if (XlFloor) {
        CandidateCell = -1;
        const std::int32_t b = BossCell;
        auto consider = [&](std::int32_t p) {
            if (OccupiedNeighbours(p) == 1) CandidateCell = p;
        };
        if (Column(b) < 9) consider(b + 1);
        if (Column(b) > 1) consider(b - 1);
        if (b < 70) consider(b + 10);
        if (b > 10) consider(b - 10);
        if (CandidateCell > 0) {
            SecondBossCell = BossCell;
            BossCell = CandidateCell;
        } else {
            BossCell = 34;
        }
    } else {
        SecondBossCell = -1;
    }

    SecretCell = -1;
    TopSecretCell = TakeDeadEnd();

    if (2 * RoomsPlaced > RoomTarget && BossCell != 34) PlaceSecretAndExtraRooms();

    // Roles start empty; too few dead ends left or a boss on the start rejects the attempt.
    MinibossCell = ArcadeCell = ChallengeCell = -1;
    SpareCell12 = SpareCell13 = SpareCell14 = -1;
    CurseCell = SacrificeCell = LibraryCell = SecondTreasureCell = TreasureCell = -1;
    SpareValue17 = 0;
    const std::size_t deadEndsNeeded = FloorNumber == 1 ? 3 : 4;
    const bool rejected =
        DeadEnds.size() < deadEndsNeeded || BossCell == StartCell || BossCell <= 0;
    if (rejected) {
        Grid.clear();
        RoomsPlaced = 0;
    } else if (!(FloorNumber == 11 && !cheats.KeepItemShop)) {
        HandOutSpecialRooms(cheats);
    }

    // Late floors lose shop and treasure rooms unless the cheat keeps them.
    if (FloorNumber > 6 && !cheats.KeepItemShop) TreasureCell = SecondTreasureCell = ShopCell = -1;
    snapshot_.clear();
    return !rejected;
}

bool OriginalTovikMapGen::StartIsStuck() const {
    auto refused = [&](std::int32_t n) {
        return !(Grid[n] == 0 && OccupiedNeighbours(n) < 2 && GrowthCount < RoomTarget);
    };
    return refused(kStart + 1) && refused(kStart - 1) && refused(kStart + 10) &&
           refused(kStart - 10);
}

OriginalTovikMapGen::Look OriginalTovikMapGen::Examine(std::int32_t l) const {
    // CellState of the neighbours in the try's order, stopping at the first 0.
    Look r;
    r.nb = OccupiedNeighbours(l);
    if (r.nb == 0) return r;
    r.ok = 1;
    auto state = [&](std::int32_t c) {
        int s = 1;
        if (!(Grid[c] > 0)) {
            s = 2;
            r.nar = 0;
        }
        if (marks_[c] & kMarkBlocked) {
            s = 0;
            r.nar = 0;
        }
        if (s == 1 && (marks_[c] & kMarkDeadEnd)) s = 0;
        r.last = s;
        return s;
    };
    const int col = Column(l);
    if (col < 9 && state(l + 1) == 0) r.ok = 0;
    if (r.ok == 1 && col > 0 && state(l - 1) == 0) r.ok = 0;
    if (r.ok == 1 && l >= 10 && state(l - 10) == 0) r.ok = 0;
    if (r.ok == 1 && l < 70 && state(l + 10) == 0) r.ok = 0;
    return r;
}

bool OriginalTovikMapGen::Placeable(std::int32_t l, int nb) const {
    // With the fix, a weak candidate waits while any other cell has more than two rooms
    // beside it (top secret not counted).
    if (!FixSecretPlacement || (nb > 2 && k_[l] > 2)) return true;
    return cellsWithKAbove2_ - (k_[l] > 2 ? 1 : 0) == 0;
}

namespace {

bool Accepted(int nb, int ok, int nar, int t) {
    // nb = 2 is tested as nb > 1.9, as the count came as a floating value.
    return (nb > 2 && ok == 1) ||
           (t > 300 && nar == 1 && (nb > 2 || (nb > 1.9 && (t > 600 || ok == 1))));
}

// The tries fall in three stretches; acceptance does not change within one.
constexpr int kStretch[4] = {0, 301, 601, 3000};

}  // namespace

bool OriginalTovikMapGen::SecretTry(std::int32_t l, int t) {
    const int col = Column(l);
    WorkValue = col;
    const Look look = Examine(l);
    WorkValue = look.nb;
    NeighboursAllRooms = look.nar;
    NeighboursOk = look.ok;
    if (look.nb != 0) LastCellState = look.last;

    if (Accepted(look.nb, look.ok, look.nar, t) && SecretCell == -1 && Placeable(l, look.nb)) {
        Grid[l] = 100 + DrawBelow(5);
        SecretCell = l;
    }
    if (RoomsPlaced <= RoomTarget && XlFloor && l != SecretCell) {
        bool extra = false;
        if (look.ok == 1 && look.nb > 1)
            extra = true;
        else if (look.ok == 1 && look.nb == 1)
            extra = DrawBelow(2) == 0;
        if (extra) {
            Grid[l] = 0.75;
            ++RoomsPlaced;
            return true;
        }
    }
    return false;
}

// For each stretch, the cells where a try can change something (place the secret room, add an
// extra room or draw for one); the rest only use up their draw. Returns how many cells have
// an effect in some stretch.
int OriginalTovikMapGen::MarkEvents(std::array<std::array<bool, 80>, 3>& events) {
    cellsWithKAbove2_ = 0;
    if (FixSecretPlacement) {
        for (std::int32_t c = 0; c < kCells; ++c) {
            k_[c] = static_cast<std::uint8_t>(RoomNeighboursBesideTopSecret(c));
            if (k_[c] > 2) ++cellsWithKAbove2_;
        }
    }
    int count = 0;
    for (std::int32_t l = 0; l < kCells; ++l) {
        events[0][l] = events[1][l] = events[2][l] = false;
        const int col = Column(l);
        if (!(Grid[l] == 0 && col >= 2 && col <= 8)) continue;
        const Look look = Examine(l);
        const bool extra = XlFloor && RoomsPlaced <= RoomTarget && look.ok == 1 && look.nb >= 1;
        const bool placeable = Placeable(l, look.nb);
        for (int s = 0; s < 3; ++s) {
            events[s][l] =
                extra || (placeable && Accepted(look.nb, look.ok, look.nar, kStretch[s]));
            count += events[s][l];
        }
    }
    return count;
}

void OriginalTovikMapGen::PlaceSecretAndExtraRooms() {
    if (XlFloor && DeadEnds.size() > 6) DeadEnds.erase(DeadEnds.begin(), DeadEnds.end() - 6);

    // Neither the dead ends nor the boss and top-secret cells change during the tries;
    // SecretCell is still -1, and placing it ends them.
    marks_.fill(0);
    for (const std::int32_t d : DeadEnds) marks_[d] |= kMarkDeadEnd;
    for (const std::int32_t c : {BossCell, SecondBossCell, TopSecretCell})
        if (c >= 0 && c < kCells) marks_[c] |= kMarkBlocked;

    std::array<std::array<bool, 80>, 3> events;
    MarkEvents(events);
    for (int s = 0; s < 3 && SecretCell == -1; ++s) {
        bool any = std::find(events[s].begin(), events[s].end(), true) != events[s].end();
        for (int t = kStretch[s]; t < kStretch[s + 1] && SecretCell == -1; ++t) {
            if (!any) {
                Src().Discard(kStretch[s + 1] - t);
                break;
            }
            const std::int32_t l = DrawBelow(80);
            CandidateCell = l;
            if (!events[s][l]) continue;
            if (SecretTry(l, t)) {
                MarkEvents(events);
                any = std::find(events[s].begin(), events[s].end(), true) != events[s].end();
            }
        }
    }

    if (FixSecretPlacement && SecretCell == -1) {
        fallback_.clear();
        for (std::int32_t cell = 0; cell < kCells; ++cell) {
            if (Grid[cell] != 0) continue;
            const int k = RoomNeighboursBesideTopSecret(cell);
            if (k > 2) {
                fallback_.assign(1, cell);
                break;
            }
            if (k == 2) fallback_.push_back(cell);
        }
        if (!fallback_.empty()) {
            const std::int32_t l =
                fallback_[DrawBelow(static_cast<std::int32_t>(fallback_.size()))];
            Grid[l] = 100 + DrawBelow(5);
            SecretCell = l;
        }
    }
}

void OriginalTovikMapGen::HandOutSpecialRooms(const CheatFlags& cheats) {
    ShopCell = TakeDeadEnd();

    if (cheats.NoTreasure) {
        TreasureCell = -1;
    } else if (cheats.TwoTreasures) {
        TreasureCell = TakeDeadEnd();
    } else if (TreasureRule >= 5) {
        TreasureCell = -1;
    } else if (TreasureRule == 2) {
        TreasureCell = DrawBelow(3) == 1 ? -1 : TakeDeadEnd();
    } else {
        TreasureCell = TakeDeadEnd();
    }

    if (!cheats.NoTreasure && (cheats.TwoTreasures || (XlFloor && TreasureRule < 5)))
        SecondTreasureCell = TakeDeadEnd();

    // Only the first forced room in this order, however many cheats are on.
    if (cheats.AnyForced() && !DeadEnds.empty()) {
        if (cheats.ForceMiniboss && !MinibossPool.empty())
            MinibossCell = TakeDeadEnd();
        else if (cheats.ForceSacrifice)
            SacrificeCell = TakeDeadEnd();
        else if (cheats.ForceLibrary)
            LibraryCell = TakeDeadEnd();
        else if (cheats.ForceCurse)
            CurseCell = TakeDeadEnd();
        else if (cheats.ForceChallenge)
            ChallengeCell = TakeDeadEnd();
        else if (cheats.ForceArcade)
            ArcadeCell = TakeDeadEnd();
    }

    auto open = [&](std::int32_t cell) { return cell == -1 && !DeadEnds.empty(); };
    if (open(SacrificeCell)) {
        if (DrawBelow(7) == 0) {
            SacrificeCell = TakeDeadEnd();
        } else if (DrawBelow(4) == 0 && SacrificeChallengeBonus) {
            SacrificeCell = TakeDeadEnd();
        }
    }
    if (open(LibraryCell)) {
        if (DrawBelow(20) == 0 || (LibraryBonus && DrawBelow(4) == 0)) LibraryCell = TakeDeadEnd();
    }
    if (open(CurseCell)) {
        if (DrawBelow(2) == 0 || (CurseBonus && DrawBelow(4) == 0)) CurseCell = TakeDeadEnd();
    }
    if (open(MinibossCell)) {
        // Both draws are made whether or not the pool can fill the room.
        bool hit = DrawBelow(4) == 0;
        if (!hit && FloorNumber == 1) hit = DrawBelow(3) == 0;
        if (hit && !MinibossPool.empty()) MinibossCell = TakeDeadEnd();
    }
    if (open(ChallengeCell) && SacrificeChallengeBonus && FloorNumber > 1) {
        if (DrawBelow(2) == 0 || FloorNumber > 2) ChallengeCell = TakeDeadEnd();
    }
    if (open(ArcadeCell) && ArcadeGate >= 5 && FloorNumber % 2 == 0) ArcadeCell = TakeDeadEnd();
}

// ---- reachability -------------------------------------------------------------------------

bool OriginalTovikMapGen::RoomTargetReachable(std::int32_t roomTarget, bool xlFloor,
                                              std::int32_t floorNumber) {
    return roomTarget >= MinRoomTarget(xlFloor, floorNumber) &&
           roomTarget <= MaxRoomTarget(xlFloor);
}

std::int32_t OriginalTovikMapGen::MinRoomTarget(bool xlFloor, std::int32_t floorNumber) {
    if (xlFloor) return floorNumber == 1 ? 8 : 11;
    return floorNumber == 1 ? 7 : 8;
}

std::int32_t OriginalTovikMapGen::MaxRoomTarget(bool xlFloor) { return xlFloor ? 69 : 51; }
