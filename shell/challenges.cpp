// The main window's "Challenges" commands (open, save, show, challenge mode) and the item-pool
// editor of the "Internals" menu.

#include <QCheckBox>
#include <QPushButton>
#include <memory>
#include <optional>

#include "base/movie_bridge.h"
#include "cheats/challenge_dialogs.h"
#include "cheats/cheats_window.h"
#include "cheats/core/challenge.h"
#include "cheats/core/challenge_file.h"
#include "cheats/core/item_pools.h"
#include "cheats/pool_editor.h"
#include "items/core/item_table.h"
#include "items/startup_items.h"
#include "platform/vcl/application.h"
#include "platform/vcl/window_helpers.h"
#include "platform/win/win_paths.h"
#include "shell/main_window.h"

using namespace cheats;
using namespace quorvane;

namespace {

// This is the base title: the challenge caption appends to it, and switching the mode off restores
// it.
const QString kNormalCaption = "The Thornwake: Cinderfall 1.48 (Quorvane)";
// The filter is in description|pattern form and is shared by Open and Save.
const QString kChallengeFilter = "*.tovk (Challenge Files)|*.tovk";
const QString kChallengeFileName = "Challenge.tovk";

QString ChallengeCaption(const CHALLENGE& c) {
    return kNormalCaption + " - Challenge Mode: " + vcl::FromUtf8(c.Name);
}

// A failed replacement becomes a vcl::Exception carrying the error text, so Save reports it
// instead of returning a status.
void WriteWhole(const std::string& path, const std::string& text) {
    std::string error;
    if (!win::ReplaceFileContents(path, text, &error)) throw vcl::Exception(error);
}

// An Open runs modal dialogs and movie calls; a second one meanwhile would replace the record
// the first is filling.
bool OpenRunning = false;

}  // namespace

// Reads a challenge file into a fresh record and asks which parts to accept. It then makes that
// record the active challenge and applies each accepted part. A cancel or a non-challenge file
// leaves the previous challenge untouched.
void TForm1::OpenChallenge1Click(QObject*) {
    if (OpenRunning) return;
    OpenRunning = true;
    // Clears the flag on every way out, early returns and exceptions included.
    struct Done {
        ~Done() { OpenRunning = false; }
    } done;

    vcl::FileDialogRequest request;
    request.kind = vcl::FileDialogKind::Open;
    request.title = "Open Challenge";
    request.filter = kChallengeFilter;
    request.fileName = kChallengeFileName;
    const std::optional<QString> chosen = vcl::Application().FileDialog(request, this);
    if (!chosen) return;

    const ChallengeDocument doc = ChallengeDocument::FromFile(chosen->toStdString());
    if (!doc.IsChallenge()) return;

    // Read into a record of its own: until the user opens it, the loaded challenge stays in force.
    auto pending = std::make_unique<CHALLENGE>();
    doc.ReadHeader(*pending);

    TForm19 dialog(this);
    dialog.SetTexts(pending->Name, pending->Author, pending->Description);
    dialog.SetMode(TForm19::Mode::Open, pending->Flags);
    if (vcl::Application().ShowModal(dialog) != vcl::mrOk) return;
    // Only the parts left checked here are applied: c.Flags is rebuilt from them below, and the
    // header's flags are discarded.
    const std::uint32_t accepted = dialog.CheckedFlags();

    // Handlers still applying the old record learn from the count that it is gone. Only this
    // command replaces the record, and never inside itself, so c stays valid to its end.
    ActiveChallenge = std::move(pending);
    ++challengeOpens_;
    CHALLENGE& c = *ActiveChallenge;
    // Form5, when it exists, gets this window's movie before the cheat, pill and stat steps use
    // it.
    if (Form5) Form5->Flash = ShockwaveFlash1;
    c.Flags = 0;

    if (accepted & kChallengeStartup) {
        c.Flags |= kChallengeStartup;
        // A part's flag is set even when the file has no data for it. Each (id, count) pair is
        // pushed count times into both the record and StartupItems, so (7, 3) adds 7 three times.
        if (doc.Has("startupItems")) {
            TForm2* items = items::EnsureStartupItemsForm(this);
            StartupItems.clear();
            items->SelectedRows.clear();
            doc.ForEachStartupItem([&](std::int32_t id, std::int32_t count) {
                for (std::int32_t i = 0; i < count; ++i) {
                    c.Items.push_back(id);
                    StartupItems.push_back(id);
                }
                items->ShowChallengeItem(id, count);
            });
            if (const auto trinkets = doc.StartupTrinkets()) {
                const auto [t1, t2] = *trinkets;
                items->Trinket1 = t1;
                items->Trinket2 = t2;
                // An index below 1 means no trinket and is stored as id 0. The second trinket
                // counts only when the first is set, so t1 = 0, t2 = 4 gives none.
                StartupTrinket1 = t1 >= 1 ? items::TrinketIdFromIndex(t1) : 0;
                StartupTrinket2 = t1 >= 1 && t2 >= 1 ? items::TrinketIdFromIndex(t2) : 0;
            }
            // The click runs only while the item is unchecked, so an option already on is not
            // toggled off.
            if (!CustomChallange1->Checked()) CustomChallange1Click(CustomChallange1);
        }
    }
    if (accepted & kChallengeCheats) {
        c.Flags |= kChallengeCheats;
        if (doc.Has("cheats")) {
            // Every cheat is switched off first, so only those named in the file end up on.
            if (Form5) Form5->SwitchOffAllCheats();
            std::optional<TForm5::ChallengeSwitches> switches;
            if (Form5) switches.emplace(*Form5);
            // Without Form5 the values go into the program-wide CheatMap instead.
            CheatMapType& cheats = Form5 ? Form5->Cheats() : CheatMap;
            CHEAT* current = nullptr;
            // The callbacks run per cheat name, per stored value with its position, and per cheat
            // to switch on. current carries the found cheat from the first to the second and stays
            // null for an unknown name.
            doc.ForEachCheat(
                [&](const std::string& name) {
                    c.CheatNames.push_back(name);
                    const auto found = cheats.find(name);
                    current = found == cheats.end() ? nullptr : &found->second;
                },
                [&](std::size_t position, double value) {
                    // Every value is kept in the record in file order, even one whose cheat or
                    // position is unknown.
                    c.CheatValues.push_back(value);
                    // Only the value: the switch-on bytes change when the user confirms it.
                    if (current && position < current->Edits.size())
                        current->Edits[position].Value = value;
                },
                [&](const std::string& name) {
                    if (switches) switches->SwitchOn(name);
                });
        }
    }
    if (accepted & kChallengeSeed) {
        c.Flags |= kChallengeSeed;
        // The seed changes only when the file has one; seeded random is then switched on through
        // its click if it is off.
        if (const auto seed = doc.Seed()) {
            c.Seed = *seed;
            if (!EnableSeededRandom1->Checked()) EnableSeededRandom1Click(EnableSeededRandom1);
        }
    }
    if (accepted & kChallengePills) {
        c.Flags |= kChallengePills;
        doc.ForEachPill([&](std::int32_t id, std::uint32_t value) {
            // Ids outside 0..5 are skipped so the index into Pills stays in that range; stats
            // below do the same for 0..9.
            if (id < 0 || id > 5) return;
            if (Form5) Form5->ShowChallengePill(id, value);
            c.Pills[static_cast<std::size_t>(id)] = value;
        });
    }
    if (accepted & kChallengeStats) {
        c.Flags |= kChallengeStats;
        doc.ForEachStat([&](std::int32_t id, std::int32_t value) {
            if (id < 0 || id > 9) return;
            if (Form5) Form5->ShowChallengeStat(id, value);
            c.Stats[static_cast<std::size_t>(id)] = value;
        });
    }
    if (accepted & kChallengePools) {
        c.Flags |= kChallengePools;
        doc.ReadPools(c);
    }
    if (accepted & kChallengeColor) {
        c.Flags |= kChallengeColor;
        // Colour and skin keep the record's defaults when the file lacks them, yet their flags are
        // still set.
        if (const auto color = doc.Color()) c.Color = *color;
    }
    if (accepted & kChallengeSkin) {
        c.Flags |= kChallengeSkin;
        if (const auto skin = doc.Skin()) c.Skin = *skin;
    }

    // The check is set directly: the mode's own click would flip it and apply every part a second
    // time.
    EnableChallengeMode1->SetChecked(true);
    if (ShowChallangeWarning) {
        TForm20 notice(this);
        vcl::Application().ShowModal(notice);
        // Once the box is ticked the notice stops; ShowChallangeWarning is one of the stored
        // settings.
        if (notice.chkDontShow->isChecked()) ShowChallangeWarning = false;
    }
    setWindowTitle(ChallengeCaption(c));
}

// Builds a record from the current state for each part the user checks and writes it to the chosen
// file. A cancel in either dialog writes nothing.
void TForm1::SaveChallenge1Click(QObject*) {
    TForm19 dialog(this);
    dialog.SetMode(TForm19::Mode::Save);
    if (vcl::Application().ShowModal(dialog) != vcl::mrOk) return;

    vcl::FileDialogRequest request;
    request.kind = vcl::FileDialogKind::Save;
    request.title = "Save Challenge";
    request.filter = kChallengeFilter;
    request.fileName = kChallengeFileName;
    const std::optional<QString> chosen = vcl::Application().FileDialog(request, this);
    if (!chosen) return;

    const CheatMapType& cheats = Form5 ? Form5->Cheats() : CheatMap;
    CHALLENGE c;
    c.Name = dialog.NameText();
    c.Author = dialog.AuthorText();
    c.Description = dialog.DescriptionText();
    c.Flags = 0;
    const std::uint32_t checked = dialog.CheckedFlags();
    if (checked & kChallengeStartup) {
        c.Flags |= kChallengeStartup;
        // The items are the whole current starting list, one entry per copy.
        c.Items = StartupItems;
        // The trinkets in force: the dialog's choice at its last OK or as an Open set it. Its
        // boxes show that choice only while it is shown, and a Cancel leaves others in them.
        if (StartupItemsForm) {
            c.TrinketIndex1 = StartupItemsForm->Trinket1;
            c.TrinketIndex2 = StartupItemsForm->Trinket2;
        }
    }
    if (checked & kChallengeCheats) {
        c.Flags |= kChallengeCheats;
        // Only the names of active cheats are stored, and CheatValues stays empty;
        // ChallengeFileText is given the cheat map as well.
        for (const auto& [name, cheat] : cheats)
            if (cheat.Active) c.CheatNames.push_back(name);
    }
    if (checked & kChallengeSeed) {
        c.Flags |= kChallengeSeed;
        c.Seed = CurrentSeed;
    }
    if (checked & kChallengePills) {
        c.Flags |= kChallengePills;
        // Without Form5, pills and stats keep the record's defaults although their flags are set.
        if (Form5) c.Pills = Form5->ChallengePills();
    }
    if (checked & kChallengeStats) {
        c.Flags |= kChallengeStats;
        if (Form5) c.Stats = Form5->ChallengeStats();
    }
    // Pools are saved only while the movie is on frame 1, the same condition the pool editor
    // needs; otherwise their flag stays off.
    if ((checked & kChallengePools) && ShockwaveFlash1->FrameNum() == 1) {
        c.Flags |= kChallengePools;
        // k runs from 1 to kPoolCount and fills Pools[k - 1]; a pool whose reply is not read keeps
        // its default.
        for (int k = 1; k <= kPoolCount; ++k)
            if (auto ids = ReadPoolReply(ShockwaveFlash1->CallFunction(GetPoolCallText(k))))
                c.Pools[static_cast<std::size_t>(k - 1)] = std::move(*ids);
    }
    if (checked & kChallengeColor) {
        c.Flags |= kChallengeColor;
        c.Color = PlayerColor;
    }
    if (checked & kChallengeSkin) {
        c.Flags |= kChallengeSkin;
        // The skin is read from the movie as text and turned into an integer.
        c.Skin = TruncToInt(ParseFloat(ShockwaveFlash1->GetVariable("_root.skiner")));
    }

    // A failed write throws out of WriteWhole after the record is fully built.
    WriteWhole(ChallengeFileName(chosen->toStdString()), ChallengeFileText(c, cheats));
}

// Shows the loaded challenge read-only, whether or not the mode is on; it does nothing when no
// challenge was ever opened.
void TForm1::ShowInfo1Click(QObject*) {
    if (!ActiveChallenge) return;
    const CHALLENGE& c = *ActiveChallenge;
    TForm19 dialog(this);
    dialog.SetTexts(c.Name, c.Author, c.Description);
    dialog.SetMode(TForm19::Mode::View, c.Flags);
    vcl::Application().ShowModal(dialog);
}

// Returns the active record only while no Open has happened since opens was taken and the mode is
// still checked. Callers ask again after each step that can reach the movie.
const CHALLENGE* TForm1::ChallengeInForce(std::uint64_t opens) const {
    if (opens != challengeOpens_ || !EnableChallengeMode1->Checked()) return nullptr;
    return ActiveChallenge.get();
}

void TForm1::EnableChallengeMode1Click(QObject*) {
    // The check is flipped first, so the branches below read the new state.
    EnableChallengeMode1->SetChecked(!EnableChallengeMode1->Checked());
    // This open count is taken before any call, so a nested Open shows up as a larger count later.
    const std::uint64_t opens = challengeOpens_;
    if (!EnableChallengeMode1->Checked()) {
        setWindowTitle(kNormalCaption);
        if (!ActiveChallenge) return;
        // The flags are copied, since a nested Open during the calls below can free the record.
        const std::uint32_t flags = ActiveChallenge->Flags;
        // Turning the mode off resets the cheats through Button24's click and switches seeded
        // random off, when the challenge had those parts.
        if ((flags & kChallengeCheats) && Form5) Form5->Button24Click(Form5->Button24);
        if ((flags & kChallengeSeed) && EnableSeededRandom1->Checked())
            EnableSeededRandom1Click(EnableSeededRandom1);
        // A nested Open meanwhile switched the mode on with parts of its own: they stay.
        if (opens != challengeOpens_) return;
        if ((flags & kChallengeStartup) && CustomChallange1->Checked())
            CustomChallange1Click(CustomChallange1);
        return;
    }

    if (!ActiveChallenge) {
        // With no challenge loaded the mode cannot be turned on, so the check is undone.
        EnableChallengeMode1->SetChecked(false);
        return;
    }
    // The seed's click calls the movie, whose nested clicks may open another challenge (freeing
    // this one) or switch the mode off: the record is asked for again after each step, and
    // the rest is left to whatever replaced it.
    const CHALLENGE* c = ChallengeInForce(opens);
    // c is non-null here: the mode was just checked, the record exists, and the count has not
    // moved yet.
    setWindowTitle(ChallengeCaption(*c));

    if ((c->Flags & kChallengeCheats) && Form5) Form5->ShowChallengeCheats(*c);
    if (!(c = ChallengeInForce(opens))) return;
    if ((c->Flags & kChallengePills) && Form5) Form5->ShowChallengePills(*c);
    if (!(c = ChallengeInForce(opens))) return;
    if ((c->Flags & kChallengeStats) && Form5) Form5->ShowChallengeStats(*c);
    if (!(c = ChallengeInForce(opens))) return;
    if ((c->Flags & kChallengeSeed) && !EnableSeededRandom1->Checked())
        EnableSeededRandom1Click(EnableSeededRandom1);
    if (!(c = ChallengeInForce(opens))) return;
    if (c->Flags & kChallengeStartup) {
        TForm2* items = items::EnsureStartupItemsForm(this);
        // The starting list is replaced by the record's items, and the form is shown them grouped
        // by ItemRuns.
        StartupItems = c->Items;
        items->ShowChallengeItems(ItemRuns(c->Items));
        if (!CustomChallange1->Checked()) CustomChallange1Click(CustomChallange1);
    }
}

// Unchecks the mode and restores the plain title without undoing any part already applied.
void TForm1::ClearChallengeMode() {
    EnableChallengeMode1->SetChecked(false);
    setWindowTitle(kNormalCaption);
}

void TForm1::PoolEditor1Click(QObject*) {
    // The editor opens only on the movie's frame 1; elsewhere the click does nothing.
    if (ShockwaveFlash1->FrameNum() != 1) return;
    // The startup-items form is created, if needed, before the editor is shown.
    items::EnsureStartupItemsForm(this);
    TForm16 dialog(this);
    dialog.Flash = ShockwaveFlash1;
    vcl::Application().ShowModal(dialog);
}
