// The main window's "Challenges" commands (open, save, show, challenge mode) and the item-pool
// editor of the "Internals" menu.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <memory>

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
#include "platform/vcl/list_view.h"
#include "platform/vcl/tree_view.h"
#include "platform/vcl/up_down.h"
#include "platform/vcl/window_helpers.h"
#include "platform/win/win_paths.h"
#include "shell/main_window.h"

using namespace quorvane;

namespace {

const QString kNormalCaption = "The Thornwake: Cinderfall 1.48 (Quorvane)";
const QString kChallengeFilter = "*.tovk (Challenge Files)|*.tovk";
const QString kChallengeFileName = "Challenge.tovk";

QString ChallengeCaption(const CHALLENGE& c) {
    return kNormalCaption + " - Challenge Mode: " + vcl::FromUtf8(c.Name);
}

// The cheats window's up-down number n (1 to 10), which holds challenge stat n - 1.
vcl::TUpDown* StatUpDown(TForm5& f, int n) {
    const std::array<vcl::TUpDown*, 10> upDowns = {f.UpDown1, f.UpDown2, f.UpDown3, f.UpDown4,
                                                   f.UpDown5, f.UpDown6, f.UpDown7, f.UpDown8,
                                                   f.UpDown9, f.UpDown10};
    return n >= 1 && n <= 10 ? upDowns[static_cast<std::size_t>(n - 1)] : nullptr;
}

// A pill list takes a stored index only when the list has that entry.
void SetPillIndex(QComboBox* list, std::uint32_t index) {
    list->setCurrentIndex(
        index < static_cast<std::uint32_t>(list->count()) ? static_cast<int>(index) : -1);
}

// The first row of the starting-items list, in its current order, that carries the item.
vcl::TListItem* RowOfItem(TForm2& form, std::int32_t id) {
    for (vcl::TListItem* row : form.ListView1->Items())
        if (row->Data == id) return row;
    return nullptr;
}

void SwitchOffAllCheats(TForm5& f) {
    for (vcl::TTreeNode* node : f.TreeView1->Nodes())
        if (!node->HasChildren() && node->StateIndex() == 2) f.SetCheatState(node, false);
}

void SwitchOnCheat(TForm5& f, const std::string& name) {
    for (vcl::TTreeNode* node : f.TreeView1->Nodes()) {
        if (node->HasChildren() || node->Text().toStdString() != name) continue;
        f.SetCheatState(node, true);
        return;
    }
}

void WriteWhole(const std::string& path, const std::string& text) {
    std::string error;
    if (!win::ReplaceFileContents(path, text, &error)) throw vcl::Exception(error);
}

// An Open runs modal dialogs and movie calls; a second one meanwhile would replace the record
// the first is filling.
bool OpenRunning = false;

}  // namespace

void TForm1::OpenChallenge1Click(QObject*) {
    if (OpenRunning) return;
    OpenRunning = true;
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
    const std::uint32_t accepted = dialog.CheckedFlags();

    ActiveChallenge = std::move(pending);
    CHALLENGE& c = *ActiveChallenge;
    if (Form5) Form5->Flash = ShockwaveFlash1;
    c.Flags = 0;

    if (accepted & kChallengeStartup) {
        c.Flags |= kChallengeStartup;
        if (doc.Has("startupItems")) {
            TForm2* items = EnsureStartupItemsForm(this);
            StartupItems.clear();
            items->SelectedRows.clear();
            doc.ForEachStartupItem([&](std::int32_t id, std::int32_t count) {
                for (std::int32_t i = 0; i < count; ++i) {
                    c.Items.push_back(id);
                    StartupItems.push_back(id);
                }
                if (vcl::TListItem* row = RowOfItem(*items, id)) {
                    row->SetSubItem(1, QString::number(count));
                    items->SelectedRows.push_back(row->Index());
                }
            });
            if (const auto trinkets = doc.StartupTrinkets()) {
                const auto [t1, t2] = *trinkets;
                items->Trinket1 = t1;
                items->Trinket2 = t2;
                StartupTrinket1 = t1 >= 1 ? TrinketIdFromIndex(t1) : 0;
                StartupTrinket2 = t1 >= 1 && t2 >= 1 ? TrinketIdFromIndex(t2) : 0;
            }
            if (!CustomChallange1->Checked()) CustomChallange1Click(CustomChallange1);
        }
    }
    if (accepted & kChallengeCheats) {
        c.Flags |= kChallengeCheats;
        if (doc.Has("cheats")) {
            if (Form5) SwitchOffAllCheats(*Form5);
            CheatMapType& cheats = Form5 ? Form5->Cheats() : CheatMap;
            CHEAT* current = nullptr;
            doc.ForEachCheat(
                [&](const std::string& name) {
                    c.CheatNames.push_back(name);
                    const auto found = cheats.find(name);
                    current = found == cheats.end() ? nullptr : &found->second;
                },
                [&](std::size_t position, double value) {
                    c.CheatValues.push_back(value);
                    // Only the value: the switch-on bytes change when the user confirms it.
                    if (current && position < current->Edits.size())
                        current->Edits[position].Value = value;
                },
                [&](const std::string& name) {
                    if (Form5) SwitchOnCheat(*Form5, name);
                });
        }
    }
    if (accepted & kChallengeSeed) {
        c.Flags |= kChallengeSeed;
        if (const auto seed = doc.Seed()) {
            c.Seed = *seed;
            if (!EnableSeededRandom1->Checked()) EnableSeededRandom1Click(EnableSeededRandom1);
        }
    }
    if (accepted & kChallengePills) {
        c.Flags |= kChallengePills;
        doc.ForEachPill([&](std::int32_t id, std::uint32_t value) {
            if (id < 0 || id > 5) return;
            if (Form5) SetPillIndex(Form5->PillList(id + 1), value);
            c.Pills[static_cast<std::size_t>(id)] = value;
        });
    }
    if (accepted & kChallengeStats) {
        c.Flags |= kChallengeStats;
        doc.ForEachStat([&](std::int32_t id, std::int32_t value) {
            if (id < 0 || id > 9) return;
            if (Form5) StatUpDown(*Form5, id + 1)->SetPosition(value);
            c.Stats[static_cast<std::size_t>(id)] = value;
        });
    }
    if (accepted & kChallengePools) {
        c.Flags |= kChallengePools;
        doc.ReadPools(c);
    }
    if (accepted & kChallengeColor) {
        c.Flags |= kChallengeColor;
        if (const auto color = doc.Color()) c.Color = *color;
    }
    if (accepted & kChallengeSkin) {
        c.Flags |= kChallengeSkin;
        if (const auto skin = doc.Skin()) c.Skin = *skin;
    }

    EnableChallengeMode1->SetChecked(true);
    if (ShowChallangeWarning) {
        TForm20 notice(this);
        vcl::Application().ShowModal(notice);
        if (notice.chkDontShow->isChecked()) ShowChallangeWarning = false;
    }
    setWindowTitle(ChallengeCaption(c));
}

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
        for (const auto& [name, cheat] : cheats)
            if (cheat.Active) c.CheatNames.push_back(name);
    }
    if (checked & kChallengeSeed) {
        c.Flags |= kChallengeSeed;
        c.Seed = CurrentSeed;
    }
    if (checked & kChallengePills) {
        c.Flags |= kChallengePills;
        if (Form5)
            for (int i = 0; i < 6; ++i)
                c.Pills[static_cast<std::size_t>(i)] =
                    static_cast<std::uint32_t>(Form5->PillList(i + 1)->currentIndex());
    }
    if (checked & kChallengeStats) {
        c.Flags |= kChallengeStats;
        if (Form5)
            for (int k = 0; k < 10; ++k)
                c.Stats[static_cast<std::size_t>(k)] = StatUpDown(*Form5, k + 1)->Position();
    }
    if ((checked & kChallengePools) && ShockwaveFlash1->FrameNum() == 1) {
        c.Flags |= kChallengePools;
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
        c.Skin = TruncToInt(ParseFloat(ShockwaveFlash1->GetVariable("_root.skiner")));
    }

    WriteWhole(ChallengeFileName(chosen->toStdString()), ChallengeFileText(c, cheats));
}

void TForm1::ShowInfo1Click(QObject*) {
    if (!ActiveChallenge) return;
    const CHALLENGE& c = *ActiveChallenge;
    TForm19 dialog(this);
    dialog.SetTexts(c.Name, c.Author, c.Description);
    dialog.SetMode(TForm19::Mode::View, c.Flags);
    vcl::Application().ShowModal(dialog);
}

void TForm1::EnableChallengeMode1Click(QObject*) {
    EnableChallengeMode1->SetChecked(!EnableChallengeMode1->Checked());
    if (!EnableChallengeMode1->Checked()) {
        setWindowTitle(kNormalCaption);
        if (!ActiveChallenge) return;
        const std::uint32_t flags = ActiveChallenge->Flags;
        if ((flags & kChallengeCheats) && Form5) Form5->Button24Click(Form5->Button24);
        if ((flags & kChallengeSeed) && EnableSeededRandom1->Checked())
            EnableSeededRandom1Click(EnableSeededRandom1);
        if ((flags & kChallengeStartup) && CustomChallange1->Checked())
            CustomChallange1Click(CustomChallange1);
        return;
    }

    if (!ActiveChallenge) {
        EnableChallengeMode1->SetChecked(false);
        return;
    }
    const CHALLENGE& c = *ActiveChallenge;
    setWindowTitle(ChallengeCaption(c));

    if ((c.Flags & kChallengeCheats) && Form5) {
        SwitchOffAllCheats(*Form5);
        // One running position over the flat list: each listed cheat the map holds takes the
        // next values, one per editable value.
        CheatMapType& cheats = Form5->Cheats();
        std::size_t n = 0;
        for (const std::string& name : c.CheatNames) {
            const auto found = cheats.find(name);
            if (found != cheats.end())
                for (EDITCT& edit : found->second.Edits) {
                    if (n >= c.CheatValues.size()) break;
                    edit.Value = c.CheatValues[n++];
                }
            SwitchOnCheat(*Form5, name);
        }
    }
    if ((c.Flags & kChallengePills) && Form5)
        for (int k = 0; k < 6; ++k)
            SetPillIndex(Form5->PillList(k + 1), c.Pills[static_cast<std::size_t>(k)]);
    if ((c.Flags & kChallengeStats) && Form5)
        for (int k = 0; k < 10; ++k)
            StatUpDown(*Form5, k + 1)->SetPosition(c.Stats[static_cast<std::size_t>(k)]);
    if ((c.Flags & kChallengeSeed) && !EnableSeededRandom1->Checked())
        EnableSeededRandom1Click(EnableSeededRandom1);
    if (c.Flags & kChallengeStartup) {
        TForm2* items = EnsureStartupItemsForm(this);
        StartupItems.clear();
        items->SelectedRows.clear();
        StartupItems = c.Items;
        for (const auto& [id, count] : ItemRuns(c.Items)) {
            if (vcl::TListItem* row = RowOfItem(*items, id)) {
                row->SetSubItem(1, QString::number(count));
                items->SelectedRows.push_back(row->Index());
            }
        }
        if (!CustomChallange1->Checked()) CustomChallange1Click(CustomChallange1);
    }
}

void TForm1::ClearChallengeMode() {
    EnableChallengeMode1->SetChecked(false);
    setWindowTitle(kNormalCaption);
}

void TForm1::PoolEditor1Click(QObject*) {
    if (ShockwaveFlash1->FrameNum() != 1) return;
    EnsureStartupItemsForm(this);
    TForm16 dialog(this);
    dialog.Flash = ShockwaveFlash1;
    vcl::Application().ShowModal(dialog);
}
