/*
 * Keeps an integer position within a range, shows it in an associated line edit and reads typed
 * numbers back from that edit. Arrow clicks, held arrows (repeated by a timer) and the Up and Down
 * keys in the edit all go through Step and Change, which raise OnChangingEx before Store sets the
 * position and ShowPosition rewrites the edit. Handlers run through Guarded. The writing_ flag
 * marks text the up-down writes itself, so EditChanged can tell that text from the user's typing.
 */
#include "platform/vcl/up_down.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <climits>
#include <tuple>

#include "platform/vcl/window_helpers.h"

namespace vcl {

namespace {

constexpr int kFirstRepeatMs = 400;
constexpr int kRepeatMs = 80;

// A typed number: optional sign and decimal digits only; no grouping, blanks or hex. Numbers
// too long for an int are brought to the int's bounds, the range clamps them further.
bool ReadTyped(const QString& text, long long& value) {
    int i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i == text.size()) return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < '0' || c > '9') return false;
        // Capping at ten digits keeps v above any int without overflowing: "99999999999" reads as
        // 10000000000, which the caller clamps to the range maximum.
        v = std::min(v * 10 + (c.unicode() - '0'), 10000000000LL);
    }
    value = negative ? -v : v;
    return true;
}

}  // namespace

TUpDown::TUpDown(QWidget* parent) : QWidget(parent) {
    // Clicking the arrows leaves keyboard focus in the edit.
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
    repeat_.setSingleShot(false);
    connect(&repeat_, &QTimer::timeout, this, [this] { Repeat(); });
}

TUpDown::~TUpDown() {
    if (edit_) edit_->removeEventFilter(this);
}

void TUpDown::SetAssociate(QLineEdit* edit) {
    if (edit_) {
        edit_->removeEventFilter(this);
        // The old edit stops reaching eventFilter and EditChanged before the new edit is attached.
        disconnect(editConnection_);
    }
    edit_ = edit;
    watched_ = edit;
    if (!edit_) return;
    edit_->installEventFilter(this);
    editConnection_ = connect(edit_, &QLineEdit::textChanged, this,
                              [this](const QString& text) { EditChanged(text); });
    ShowPosition();
}

void TUpDown::SetRange(int min, int max) {
    max_ = max;
    min_ = std::min(min, max);
    // Store bypasses Change, so narrowing the range never raises OnChangingEx.
    Store(std::clamp(position_, min_, max_));
}

void TUpDown::SetPosition(int value) {
    if (value == position_) {
        // Even unchanged, the edit is rewritten, replacing text typed there that did not parse.
        ShowPosition();
        return;
    }
    Change(value);
}

void TUpDown::Step(int delta) {
    // Widened so a step past INT_MAX cannot overflow: at INT_MAX, +1 clamps back to INT_MAX and
    // raises OnChangingEx with direction updNone.
    Change(static_cast<int>(
        std::clamp<long long>(static_cast<long long>(position_) + delta, INT_MIN, INT_MAX)));
}

bool TUpDown::Change(int value) {
    if (OnChangingEx) {
        TUpDownDirection direction = updNone;
        // Position 100 and maximum 100: a value of 101 gets updNone, and Store then clamps it back
        // to 100.
        if (value > position_ && value <= max_) direction = updUp;
        if (value < position_ && value >= min_) direction = updDown;
        bool allow = true;
        OnChangingEx(this, allow, value, direction);
        if (!allow) return false;
    }
    Store(std::clamp(value, min_, max_));
    return true;
}

void TUpDown::Store(int value) {
    position_ = value;
    ShowPosition();
}

void TUpDown::ShowPosition() {
    if (!edit_) return;
    const QString text = QString::number(position_);
    // Skipping equal text avoids a textChanged signal that changes nothing.
    if (edit_->text() == text) return;
    // The edit's change handler runs inside setText and may replace the text again; what it
    // leaves is read back as usual.
    writing_ = true;
    // The guard clears writing_ even when a handler inside setText throws.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{writing_};
    edit_->setText(text);
}

void TUpDown::EditChanged(const QString& text) {
    // A typed number sets the position directly, without OnChangingEx, and leaves the edit's text
    // as typed. Text that does not parse leaves the position unchanged.
    if (writing_ && text == QString::number(position_)) return;
    long long v = 0;
    if (ReadTyped(text, v)) position_ = static_cast<int>(std::clamp<long long>(v, min_, max_));
}

void TUpDown::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOption option;
    option.initFrom(this);
    // With the default height of 21, the up half is 10 pixels high and the down half is 11.
    const int half = height() / 2;
    const QRect up(0, 0, width(), half), down(0, half, width(), height() - half);
    for (const auto& [rect, element, pressed] :
         {std::tuple{up, QStyle::PE_IndicatorArrowUp, held_ > 0},
          std::tuple{down, QStyle::PE_IndicatorArrowDown, held_ < 0}}) {
        QStyleOptionButton button;
        button.initFrom(this);
        button.rect = rect;
        button.state |= pressed ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonTool, &button, &p, this);
        QStyleOption arrow = option;
        arrow.rect = rect.adjusted(3, 2, -3, -2);
        style()->drawPrimitive(element, &arrow, &p, this);
    }
}

void TUpDown::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton || !isEnabled()) return;
    // The upper half steps up (+1) and the lower half steps down (-1). The first repeat waits
    // kFirstRepeatMs, then Repeat shortens the interval to kRepeatMs.
    held_ = event->position().y() < height() / 2 ? 1 : -1;
    update();
    repeat_.start(kFirstRepeatMs);
    Guarded([this] { Step(held_); });
}

void TUpDown::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) {
        held_ = 0;
        repeat_.stop();
        update();
    }
    if (OnMouseUp) {
        const QPoint at = event->position().toPoint();
        const Qt::MouseButton button = event->button();
        const Qt::KeyboardModifiers shift = event->modifiers();
        // Raised for every button, and after the left button's held state is already cleared.
        Guarded([&] { OnMouseUp(this, button, shift, at.x(), at.y()); });
    }
}

void TUpDown::Repeat() {
    if (held_ == 0) {
        repeat_.stop();
        return;
    }
    repeat_.setInterval(kRepeatMs);
    Guarded([this] { Step(held_); });
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event) {
    // The arrow keys in the edit step the up-down, as the Windows control's arrow-key option.
    if (event->type() == QEvent::KeyPress && watched == watched_ && edit_ && isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Guarded([this, key] { Step(key == Qt::Key_Up ? 1 : -1); });
            // Consumed, so the edit never sees the key.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vcl
