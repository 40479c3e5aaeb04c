/*
 * Builds the Set Seed, Spawn and About dialogs from their generated UI classes, copies the widgets
 * into public members and wires button clicks through vcl::OnClick. Form7 and Form23 are single
 * global instances made by CreateStartupDialogs, and each destructor clears its own global, so a
 * destroyed dialog is made again on the next call rather than left dangling. Spawn sends the typed
 * code to the movie only when its Flash pointer is set and the movie is at frame 1. About routes
 * both links to one handler, which passes the link to OpenInShell.
 */
#include "shell/game_dialogs.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/movie_bridge.h"
#include "platform/flash/shockwave_flash.h"
#include "platform/vcl/application.h"
#include "platform/vcl/shell_open.h"
#include "platform/vcl/up_down.h"
#include "platform/vcl/window_helpers.h"
#include "platform/win/keyboard_state.h"
#include "shell/main_window.h"
#include "ui_about.h"
#include "ui_set_seed.h"
#include "ui_spawn.h"

// Both stay null until CreateStartupDialogs runs; each destructor resets its pointer only when it
// points at that same instance.
TForm7* Form7 = nullptr;
TForm23* Form23 = nullptr;

// ---- Set Seed ----

TForm7::TForm7(QWidget* owner) : vcl::TModalForm(owner), ui_(std::make_unique<Ui::TForm7>()) {
    ui_->setupUi(this);
    vcl::AsToolWindow(this);
    Label1 = ui_->Label1;
    Edit1 = ui_->Edit1;
    UpDown1 = ui_->UpDown1;
    // Digits only, as the edit's number style; the up-down clamps what they spell.
    Edit1->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), Edit1));
    // The associate ties Edit1's text to the position; EditSeed1Click overwrites the starting
    // 12345 with CurrentSeed before every showing.
    UpDown1->SetRange(0, 2147483647);
    UpDown1->SetAssociate(Edit1);
    UpDown1->SetPosition(12345);
    Button1 = ui_->Button1;
    Button2 = ui_->Button2;
    vcl::OnClick(Button1, this, &TForm7::Button1Click);
    vcl::OnClick(Button2, this, &TForm7::Button2Click);
}

TForm7::~TForm7() {
    // Edit1 goes first with the children; the up-down must not watch it while it dies.
    UpDown1->SetAssociate(nullptr);
    if (Form7 == this) Form7 = nullptr;
}

// The code given to done() is what ShowModal returns, and EditSeed1Click reads the seed only on
// mrOk.
void TForm7::Button1Click(QObject*) { done(vcl::mrOk); }
void TForm7::Button2Click(QObject*) { done(vcl::mrCancel); }

// ---- Spawn ----

TForm23::TForm23(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::TForm23>()) {
    ui_->setupUi(this);
    vcl::AsToolWindow(this);
    LabeledEdit1 = ui_->LabeledEdit1;
    Button1 = ui_->Button1;
    vcl::OnClick(Button1, this, &TForm23::Button1Click);
}

TForm23::~TForm23() {
    if (Form23 == this) Form23 = nullptr;
}

void TForm23::Button1Click(QObject*) {
    // Flash is null until CreateObjects1Click sets it; until then, or away from frame 1, a click
    // sends nothing.
    if (!Flash || Flash->FrameNum() != 1) return;
    // The code goes in exactly as typed: the movie reads spawn codes that are not numbers.
    const std::string code = LabeledEdit1->text().toStdString();
    // For example, typing 12 sends the single argument "<number>12</number>" to the spawn
    // callback.
    Flash->CallFunction(
        quorvane::CallText("externalCallBackSpaw", {"<number>" + code + "</number>"}));
}

// ---- About ----

namespace {
const char* const kModSite = "https://github.com/search?q=Quorvane&type=repositories";
const char* const kStoreSite = "https://store.steampowered.com/search/?term=Thornwake";

// The first arg() fills %1 with the target and the second fills %2 with the caption, so the label
// shows the caption and the click reports the target.
QString LinkText(const char* target, const char* caption) {
    return QStringLiteral("<a href=\"%1\" style=\"color:#ffd27f;\">%2</a>")
        .arg(QString::fromUtf8(target), QString::fromUtf8(caption));
}
}  // namespace

TForm6::TForm6(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::TForm6>()) {
    ui_->setupUi(this);
    vcl::AsToolWindow(this);
    Image1 = ui_->Image1;
    LinkLabel1 = ui_->LinkLabel1;
    LinkLabel2 = ui_->LinkLabel2;
    LinkLabel1->setText(LinkText(kModSite, "Visit Mod Site"));
    LinkLabel2->setText(LinkText(kStoreSite, "Visit Steam Site"));
    // This is the default; a test can assign its own function after construction, because the
    // click handler reads the member only when a link is clicked.
    OpenInShell = [](const std::string& target) { vcl::ShellOpen(target); };
    for (QLabel* label : {LinkLabel1, LinkLabel2})
        connect(label, &QLabel::linkActivated, this, [this, label](const QString& link) {
            // Both labels share one handler; the sender is not used, so the link text alone
            // decides what is opened.
            vcl::Guarded([this, label, &link] { LinkLabel1LinkClick(label, link); });
        });
}

TForm6::~TForm6() = default;

void TForm6::LinkLabel1LinkClick(QObject*, const QString& Link) {
    // An empty OpenInShell makes a click do nothing.
    if (OpenInShell) OpenInShell(Link.toStdString());
}

// ---- start-up ----

void shell::CreateStartupDialogs(TForm1* owner) {
    // Each dialog is made only when its global is null, so repeated calls keep the existing
    // windows and their typed text.
    if (!Form7) Form7 = new TForm7(owner);
    if (!Form23) Form23 = new TForm23(owner);
}
