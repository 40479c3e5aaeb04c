// The pills panel of the cheats window: six pill lists, Set, Get, Random and the hover picture.

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVariant>
#include <algorithm>

#include "base/movie_bridge.h"
#include "cheats/cheats_window.h"
#include "cheats/core/challenge.h"
#include "cheats/core/pill_table.h"
#include "platform/flash/shockwave_flash.h"
#include "platform/vcl/application.h"
#include "platform/vcl/window_helpers.h"
#include "ui_cheats_window.h"

using namespace cheats;

std::array<bool, 6> cheats::PillLabelHover{};
std::int32_t cheats::LastPillPicture = -1;

namespace {

constexpr int kPictureSize = 91;

std::string PillVariable(int slot) { return "_root.piller." + std::to_string(slot); }

}  // namespace

void TForm5::SetupPillsPanel() {
    Q_INIT_RESOURCE(pictures);
    GroupBox3 = ui_->GroupBox3;
    Label6 = ui_->Label6, Label7 = ui_->Label7, Label8 = ui_->Label8;
    Label9 = ui_->Label9, Label10 = ui_->Label10, Label11 = ui_->Label11;
    ComboBox1 = ui_->ComboBox1, ComboBox2 = ui_->ComboBox2, ComboBox3 = ui_->ComboBox3;
    ComboBox4 = ui_->ComboBox4, ComboBox5 = ui_->ComboBox5, ComboBox6 = ui_->ComboBox6;
    Button11 = ui_->Button11, Button12 = ui_->Button12, Button13 = ui_->Button13;
    pillLists_ = {ComboBox1, ComboBox2, ComboBox3, ComboBox4, ComboBox5, ComboBox6};
    pillLabels_ = {Label6, Label7, Label8, Label9, Label10, Label11};

    // One program has one cheats window; a new one starts with the unit's start state.
    PillLabelHover.fill(false);
    LastPillPicture = -1;

    for (QComboBox* list : pillLists_) {
        for (const char* entry : kPillEntries) list->addItem(QString::fromUtf8(entry));
        list->setCurrentIndex(0);
        // The open list shows whole entries whatever the closed one's width.
        list->view()->setMinimumWidth(list->view()->sizeHintForColumn(0) + 24);
    }
    for (QLabel* label : pillLabels_) label->installEventFilter(this);

    for (int i = 0; i < kPillPictureCount; ++i)
        ImageList1.push_back(QPixmap(QString(":/pictures/pill_%1.png").arg(i)));

    // On the window itself, over the other controls.
    Panel2 = new QFrame(this);
    Panel2->setObjectName("Panel2");
    Panel2->setFrameShape(QFrame::NoFrame);
    Panel2->setGeometry(0, 0, kPictureSize, kPictureSize);
    Image1 = new QLabel(Panel2);
    Image1->setObjectName("Image1");
    Image1->setGeometry(0, 0, kPictureSize, kPictureSize);
    Panel2->hide();

    const std::pair<QPushButton*, void (TForm5::*)(QObject*)> buttons[] = {
        {Button11, &TForm5::Button11Click},
        {Button13, &TForm5::Button13Click},
        {Button12, &TForm5::Button12Click},
    };
    for (const auto& [button, handler] : buttons) vcl::OnClick(button, this, handler);
}

QComboBox* TForm5::PillList(int slot) const {
    return slot >= 1 && slot <= 6 ? pillLists_[static_cast<std::size_t>(slot - 1)] : nullptr;
}

void TForm5::ShowChallengePill(int id, std::uint32_t index) {
    if (id < 0 || id > 5) return;
    QComboBox* list = PillList(id + 1);
    list->setCurrentIndex(
        index < static_cast<std::uint32_t>(list->count()) ? static_cast<int>(index) : -1);
}

void TForm5::ShowChallengePills(const CHALLENGE& challenge) {
    for (int id = 0; id < 6; ++id)
        ShowChallengePill(id, challenge.Pills[static_cast<std::size_t>(id)]);
}

std::array<std::uint32_t, 6> TForm5::ChallengePills() const {
    std::array<std::uint32_t, 6> pills{};
    // No entry (-1) wraps to kNoPill.
    for (int id = 0; id < 6; ++id)
        pills[static_cast<std::size_t>(id)] =
            static_cast<std::uint32_t>(PillList(id + 1)->currentIndex());
    return pills;
}

void TForm5::Button11Click(QObject*) {
    if (!Flash) return;
    for (int slot = 1; slot <= 6; ++slot)
        Flash->SetVariable(PillVariable(slot), PillSetText(PillList(slot)->currentIndex()));
}

void TForm5::Button13Click(QObject*) {
    for (int slot = 1; slot <= 6; ++slot) {
        int index = 0;
        try {
            if (Flash) index = PillIndexFromText(Flash->GetVariable(PillVariable(slot)));
        } catch (const std::exception&) {
            index = 0;  // unreadable: "???", and the other slots are still read
        }
        PillList(slot)->setCurrentIndex(index);
    }
}

void TForm5::Button12Click(QObject*) {
    if (Flash)
        for (int slot = 1; slot <= 6; ++slot) Flash->SetVariable(PillVariable(slot), "");
    for (QComboBox* list : pillLists_) list->setCurrentIndex(0);
}

void TForm5::Label6MouseEnter(QObject* sender) {
    auto* label = qobject_cast<QLabel*>(sender);
    const int tag = label ? label->property("Tag").toInt() : -1;
    if (tag < 0 || tag > 5) return;
    if (!AtFrameOne()) return;
    PillLabelHover[static_cast<std::size_t>(tag)] = true;
    try {
        const int look =
            PillLookFromText(Flash->GetVariable("_root.picers." + std::to_string(tag)));
        const int picture = PillPictureIndex(look);
        if (picture != LastPillPicture) {
            Image1->setPixmap(ImageList1.value(picture));
            LastPillPicture = picture;
        }
        // Below the label and left of it; raised where the window ends sooner, so that the
        // lower slots' pictures are seen whole.
        const QPoint corner = label->parentWidget()->mapTo(this, label->pos());
        Panel2->move(corner.x() - kPictureSize,
                     std::min(corner.y() + label->height(), height() - kPictureSize));
        Panel2->show();
        Panel2->raise();
    } catch (const std::exception&) {
        Panel2->hide();
    }
}

void TForm5::Label6MouseLeave(QObject* sender) {
    auto* label = qobject_cast<QLabel*>(sender);
    const int tag = label ? label->property("Tag").toInt() : -1;
    if (tag < 0 || tag > 5) return;
    PillLabelHover[static_cast<std::size_t>(tag)] = false;
    for (const bool hovered : PillLabelHover)
        if (hovered) return;
    Panel2->hide();
}
