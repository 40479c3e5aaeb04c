/*
 * TForm19 copies the designer's controls into public pointers and records each anchored control's
 * design rectangle. It then re-places them on every resize, measured against the 355 x 303 design
 * size. SetMode sets the caption, the buttons and the eight flag boxes, and SetTexts and the
 * readers move the three texts in and out as UTF-8. TForm20 is a fixed-size notice whose memo
 * takes the button face's colour and centres each line. TForm19 centres on its owner at its first
 * showing, TForm20 at every showing.
 */
#include "cheats/challenge_dialogs.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <algorithm>

#include "cheats/description_memo.h"
#include "platform/vcl/window_helpers.h"
#include "ui_challenge_notice.h"
#include "ui_challenge_options.h"

namespace {

constexpr int kDesignWidth = 355;
constexpr int kDesignHeight = 303;
// Pixels Button1 moves right in View mode, where Button2 is hidden.
constexpr int kViewButtonShift = 55;

}  // namespace

// ---------------------------------------------------------------------------------------------
// TForm19

TForm19::TForm19(QWidget* owner) : QDialog(owner, Qt::Tool), ui_(std::make_unique<Ui::TForm19>()) {
    ui_->setupUi(this);
    GroupBox1 = ui_->GroupBox1;
    optIncludeStartup = ui_->optIncludeStartup;
    optIncludeCheats = ui_->optIncludeCheats;
    optIncludePills = ui_->optIncludePills;
    optIncludeStats = ui_->optIncludeStats;
    optIncludePools = ui_->optIncludePools;
    optIncludeSeed = ui_->optIncludeSeed;
    optIncludeColor = ui_->optIncludeColor;
    optIncludeSkin = ui_->optIncludeSkin;
    GroupBox2 = ui_->GroupBox2;
    LabeledEdit1 = ui_->LabeledEdit1;
    LabeledEdit2 = ui_->LabeledEdit2;
    Label1 = ui_->Label1;
    Memo1 = ui_->Memo1;
    Button1 = ui_->Button1;
    Button2 = ui_->Button2;

    // Place measures each size change from kDesignWidth and kDesignHeight, so the window starts at
    // exactly that size, and the rectangles recorded below are the zero-offset positions.
    resize(kDesignWidth, kDesignHeight);
    // Top-level children first, then those inside the group boxes (whose sizes follow theirs).
    anchored_ = {
        {GroupBox1, GroupBox1->geometry(), false, true, true},
        {GroupBox2, GroupBox2->geometry(), true, true, true},
        {Button1, Button1->geometry(), false, true, false},
        {Button2, Button2->geometry(), false, true, false},
        {LabeledEdit1, LabeledEdit1->geometry(), true, false, true},
        {LabeledEdit2, LabeledEdit2->geometry(), true, false, true},
        {Memo1, Memo1->geometry(), true, true, true},
    };

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TForm19::~TForm19() = default;

// The loops in SetMode and CheckedFlags step through exactly these eight bits, so they never reach
// the null default.
QCheckBox* TForm19::FlagBox(std::uint32_t bit) const {
    switch (bit) {
        case 0x01:
            return optIncludeStartup;
        case 0x02:
            return optIncludeCheats;
        case 0x04:
            return optIncludePills;
        case 0x08:
            return optIncludeStats;
        case 0x10:
            return optIncludePools;
        case 0x20:
            return optIncludeSeed;
        case 0x40:
            return optIncludeColor;
        case 0x80:
            return optIncludeSkin;
        default:
            return nullptr;
    }
}

void TForm19::SetMode(Mode mode, std::uint32_t flags) {
    for (std::uint32_t bit = 0x01; bit <= 0x80; bit <<= 1) {
        QCheckBox* box = FlagBox(bit);
        // With Open and flags 0x05, Startup and Pills are checked and enabled, and the other six
        // are unchecked and disabled. With Save, all eight are enabled and none is checked.
        const bool offered = mode == Mode::Save || (flags & bit);
        box->setChecked(mode != Mode::Save && offered);
        box->setEnabled(offered);
    }
    switch (mode) {
        case Mode::Save:
            setWindowTitle("Save Challenge Options");
            Button1->setText("Save");
            break;
        case Mode::Open:
            setWindowTitle("Open Challenge");
            Button1->setText("Open");
            break;
        case Mode::View:
            setWindowTitle("View Challenge");
            Button1->setText("OK");
            // The design rectangle is moved, not the button itself, so Place below and every later
            // resize keep the shift.
            for (Anchored& a : anchored_)
                if (a.widget == Button1) a.design.moveLeft(a.design.left() + kViewButtonShift);
            Button2->hide();
            break;
    }
    Place();
}

void TForm19::SetTexts(const std::string& name, const std::string& author,
                       const std::string& description) {
    LabeledEdit1->setText(vcl::FromUtf8(name));
    LabeledEdit2->setText(vcl::FromUtf8(author));
    QString text = vcl::FromUtf8(description);
    // CRLF is replaced before lone CR, so "a\r\nb\rc" becomes "a\nb\nc" without turning one CRLF
    // into two breaks.
    text.replace("\r\n", "\n").replace('\r', '\n');
    Memo1->ShowText(text);
}

// toStdString yields UTF-8, the inverse of the FromUtf8 used in SetTexts.
std::string TForm19::NameText() const { return LabeledEdit1->text().toStdString(); }
std::string TForm19::AuthorText() const { return LabeledEdit2->text().toStdString(); }
std::string TForm19::DescriptionText() const { return Memo1->Text().toStdString(); }

// For example, Cheats and Seed checked give 0x02 | 0x20 = 0x22.
std::uint32_t TForm19::CheckedFlags() const {
    std::uint32_t flags = 0;
    for (std::uint32_t bit = 0x01; bit <= 0x80; bit <<= 1)
        if (FlagBox(bit)->isChecked()) flags |= bit;
    return flags;
}

// At 455 x 353, dw is 100 and dh is 50. Memo1 grows 100 wider and 50 taller, the buttons move down
// 50 at the same size, and the edits widen by 100 at the same top. The max(0, ...) keeps a window
// smaller than its design from giving negative sizes.
void TForm19::Place() {
    const int dw = width() - kDesignWidth;
    const int dh = height() - kDesignHeight;
    for (const Anchored& a : anchored_) {
        QRect r = a.design;
        if (a.right) r.setWidth(std::max(0, r.width() + dw));
        if (a.bottom) {
            if (a.top)
                r.setHeight(std::max(0, r.height() + dh));
            else
                r.moveTop(r.top() + dh);
        }
        a.widget->setGeometry(r);
    }
}

void TForm19::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Place();
}

void TForm19::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centring happens only once, so later showings keep the window wherever it then is.
    if (!centred_) {
        centred_ = true;
        vcl::CentreOnOwner(this);
    }
}

// ---------------------------------------------------------------------------------------------
// TForm20

TForm20::TForm20(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::TForm20>()) {
    // Qt::CustomizeWindowHint limits the frame to the hints listed: a title, a system menu and a
    // close box.
    ui_->setupUi(this);
    Memo1 = ui_->Memo1;
    chkDontShow = ui_->chkDontShow;
    Button1 = ui_->Button1;
    setFixedSize(size());  // as laid out, wide enough for the notice's lines

    // A borderless memo in the button face's colour, every line centred.
    QPalette palette = Memo1->palette();
    // Base is the colour a text edit paints behind its text, so giving it the button face's colour
    // makes the memo blend into the dialog.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    Memo1->setPalette(palette);
    // Merging a centred block format over a whole-document selection centres every paragraph the
    // designer text already holds.
    QTextCursor cursor(Memo1->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(centred);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    // The notice is read and closed: the keyboard starts on OK, and Enter presses it from the
    // box as well.
    Button1->setDefault(true);
    Button1->setFocus();
}

TForm20::~TForm20() = default;

void TForm20::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centring follows the base class's show handling, on every showing.
    vcl::CentreOnOwner(this);
}
