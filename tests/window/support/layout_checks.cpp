/*
 * Checks a shown window's layout through the widget style's own geometry. For each visible, named
 * control it asks the style where text, contents, combo fields and group titles are drawn, and
 * compares that with font metrics or with sibling geometry; each miss is reported as a non-fatal
 * gtest failure. The Peek structs expose the protected initStyleOption, so the style option
 * matches the one the control paints with. SeenIn and ControlsIn choose which controls are
 * checked. ExpectControlsApart walks containers recursively through ExpectApartIn, then checks
 * every seen widget against the window's own rect.
 */
#include "support/layout_checks.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <algorithm>
#include <climits>

namespace layout {

namespace {

// The style options the controls paint themselves with (initStyleOption is protected).
struct ButtonPeek : QPushButton {
    using QPushButton::initStyleOption;
};
struct CheckPeek : QCheckBox {
    using QCheckBox::initStyleOption;
};
struct RadioPeek : QRadioButton {
    using QRadioButton::initStyleOption;
};
struct ComboPeek : QComboBox {
    using QComboBox::initStyleOption;
};
struct GroupPeek : QGroupBox {
    using QGroupBox::initStyleOption;
};

// Controls made of the toolkit's own parts: what lies inside them is theirs to arrange.
bool Composite(const QWidget& w) {
    // Any widget derived from one of these three Qt bases counts, so QTextEdit (a
    // QAbstractScrollArea) is composite too.
    return qobject_cast<const QAbstractScrollArea*>(&w) ||
           qobject_cast<const QAbstractSpinBox*>(&w) || qobject_cast<const QComboBox*>(&w);
}

bool Named(const QWidget& w) {
    // Unnamed widgets are dropped, and so are those whose name starts with qt_, the prefix Qt uses
    // for the internal children it creates.
    return !w.objectName().isEmpty() && !w.objectName().startsWith("qt_");
}

// Shown, named, and not a part of a composite control.
bool Seen(const QWidget& window, const QWidget& w) {
    // isVisibleTo(&window) asks whether the widget would show along with the window, so the check
    // works even before the window itself is shown.
    if (!Named(w) || !w.isVisibleTo(&window)) return false;
    // Walks the ancestors up to the window, not including it. A composite ancestor anywhere on the
    // way removes the widget, while a widget that is itself composite still counts.
    for (const QWidget* p = w.parentWidget(); p && p != &window; p = p->parentWidget())
        if (Composite(*p)) return false;
    return true;
}

template <typename T>
std::vector<T*> SeenIn(const QWidget& window) {
    std::vector<T*> out;
    // findChildren is recursive by default, so this takes every descendant of type T, not just
    // direct children.
    for (T* w : window.findChildren<T*>())
        if (Seen(window, *w)) out.push_back(w);
    return out;
}

std::string Quoted(const QWidget& w, const QString& text) {
    // Gives, for example, okButton "OK" for SCOPED_TRACE, so a failure names both the control and
    // the text it measured.
    return w.objectName().toStdString() + " \"" + text.toStdString() + "\"";
}

// What a label shows: rich text as its plain text.
QString ShownText(const QLabel& label) {
    const QString text = label.text();
    // Under AutoText the label counts as rich only when Qt::mightBeRichText guesses so. Rich text
    // is flattened through a QTextDocument so that markup such as <b> adds no width.
    const bool rich = label.textFormat() == Qt::RichText ||
                      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich) return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// The text a check box or radio button shows whole: its width and height.
void ExpectFitsIndicatorButton(const QAbstractButton& b, const QRect& room) {
    SCOPED_TRACE(Quoted(b, b.text()));
    // Qt::TextShowMnemonic leaves the & marker out of the measured size, because the button draws
    // it as an underline.
    const QSize text = QFontMetrics(b.font()).size(Qt::TextShowMnemonic, b.text());
    EXPECT_LE(text.width(), room.width()) << Describe(b);
    EXPECT_LE(text.height(), room.height()) << Describe(b);
}

bool Allowed(const Overlaps& overlaps, const QWidget& a, const QWidget& b) {
    // A pair matches in either order, so {a,b} also allows b over a. An empty list allows nothing.
    return std::any_of(overlaps.begin(), overlaps.end(), [&](const auto& pair) {
        return (pair.first == a.objectName() && pair.second == b.objectName()) ||
               (pair.first == b.objectName() && pair.second == a.objectName());
    });
}

// A control that draws a caption of its own: two of them on one another show both texts.
bool DrawsCaption(const QWidget& w) {
    // A button with only an icon, or a label with only a pixmap, has empty text and so draws no
    // caption.
    if (const auto* b = qobject_cast<const QAbstractButton*>(&w)) return !b->text().isEmpty();
    if (const auto* l = qobject_cast<const QLabel*>(&w)) return !ShownText(*l).isEmpty();
    return false;
}

bool Listed(const std::vector<QString>& names, const QWidget& w) {
    // Compared by objectName only, so two controls with the same name are both listed.
    return std::find(names.begin(), names.end(), w.objectName()) != names.end();
}

// Where a container's controls go: a group's inside its frame, the title kept clear apart.
QRect ClientArea(const QWidget& container) {
    const auto* group = qobject_cast<const QGroupBox*>(&container);
    // Flat groups and other containers use contentsRect. A framed group takes the style's frame
    // rect and shrinks it on every side by the frame's line width, at least 1 pixel. For example,
    // a frame at 0,20 200x100 with lineWidth 0 gives 1,21 198x98.
    if (!group || group->isFlat()) return container.contentsRect();
    QStyleOptionGroupBox option;
    (group->*(&GroupPeek::initStyleOption))(&option);
    const QRect frame = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                       QStyle::SC_GroupBoxFrame, group);
    const int line = std::max(1, option.lineWidth);
    return frame.adjusted(line, line, -line, -line);
}

void ExpectApartIn(const QWidget& window, const QWidget& container, const Overlaps& overlaps,
                   const std::vector<QString>& cut) {
    // Only direct children are taken here. Deeper controls are checked by the recursion at the
    // end, each against its own container.
    const auto controls = ControlsIn(window, container);
    const auto* group = qobject_cast<const QGroupBox*>(&container);
    // The title is in the group's coordinates, the same space the children's geometry() uses, so
    // the two compare directly.
    const QRect title = group ? GroupTitleRect(*group) : QRect();
    const QRect client = ClientArea(container);
    SCOPED_TRACE("in " + Describe(container));
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const QRect g = controls[i]->geometry();
        // A control named in cut may leave the client area but is still checked for overlaps and
        // for covering the title.
        if (!Listed(cut, *controls[i])) {
            EXPECT_TRUE(client.contains(g)) << Describe(*controls[i]) << " leaves its container";
        }
        if (group && !title.isEmpty()) {
            EXPECT_FALSE(g.intersects(title)) << Describe(*controls[i]) << " covers the title";
        }
        // j starts after i, so each unordered pair is visited once and one overlap gives one
        // failure.
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            if (!g.intersects(controls[j]->geometry())) continue;
            // A text over a picture may be meant; two captions on one another never are.
            if (DrawsCaption(*controls[i]) && DrawsCaption(*controls[j])) {
                // This branch comes before Allowed, so even a pair listed in overlaps fails when
                // both controls draw captions.
                ADD_FAILURE() << Describe(*controls[i]) << " draws its caption over "
                              << Describe(*controls[j]);
            } else if (!Allowed(overlaps, *controls[i], *controls[j])) {
                ADD_FAILURE() << Describe(*controls[i]) << " overlaps " << Describe(*controls[j]);
            }
        }
    }
    // Recursion goes into every collected control except composites. A control with no named,
    // visible children adds no checks.
    for (const QWidget* control : controls)
        if (!Composite(*control)) ExpectApartIn(window, *control, overlaps, cut);
}

}  // namespace

QRect ButtonTextRect(const QPushButton& button) {
    // The option is filled the way the button fills it for painting, so the contents rect is the
    // one its text is drawn in.
    QStyleOptionButton option;
    (button.*(&ButtonPeek::initStyleOption))(&option);
    return button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
}

int ComboTextWidth(const QComboBox& box) {
    QStyleOptionComboBox option;
    (box.*(&ComboPeek::initStyleOption))(&option);
    const QRect field = box.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                    QStyle::SC_ComboBoxEditField, &box);
    // A 100-pixel edit field thus leaves 98 pixels for the text.
    return field.width() - 2;  // the style draws the text 1 pixel inside each side
}

QRect GroupTitleRect(const QGroupBox& group) {
    QStyleOptionGroupBox option;
    (group.*(&GroupPeek::initStyleOption))(&option);
    // ExpectApartIn skips its title check when this rect is empty.
    return group.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel,
                                         &group);
}

QRect InWindow(const QWidget& window, const QWidget& w, const QRect& r) {
    // mapTo gives where w's origin lies in the window, and translating by it moves r into window
    // space. For example, 0,0 10x10 in a widget whose origin is at 30,40 becomes 30,40 10x10.
    return r.translated(w.mapTo(&window, QPoint(0, 0)));
}

std::string Describe(const QWidget& w) {
    // geometry() is relative to the parent, so the numbers are the ones ExpectApartIn compares,
    // for example okButton (10,20 75x23).
    const QRect g = w.geometry();
    return w.objectName().toStdString() + " (" + std::to_string(g.x()) + "," +
           std::to_string(g.y()) + " " + std::to_string(g.width()) + "x" +
           std::to_string(g.height()) + ")";
}

std::vector<QWidget*> ControlsIn(const QWidget& window, const QWidget& container) {
    std::vector<QWidget*> out;
    // Unlike SeenIn, this does not look at ancestors. ExpectApartIn keeps out of composites'
    // insides by never recursing into them.
    for (QWidget* w : container.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (Named(*w) && w->isVisibleTo(&window)) out.push_back(w);
    return out;
}

int ExpectTextsFit(const QWidget& window) {
    // The count lets a caller assert that something was checked at all, since a window with no
    // seen text passes every check.
    int seen = 0;
    for (const QLabel* label : SeenIn<QLabel>(window)) {
        const QString text = ShownText(*label);
        if (text.isEmpty()) continue;
        ++seen;
        SCOPED_TRACE(Quoted(*label, text));
        const QFontMetrics fm(label->font());
        const QRect room = label->contentsRect();
        // A label treats & as a mnemonic only when it has a buddy. Without one, the & is drawn and
        // so is measured as a character.
        const int flags = label->buddy() ? Qt::TextShowMnemonic : 0;
        if (label->wordWrap()) {
            // The width is fixed to the label's and the height left unbounded, so boundingRect
            // reports how tall the wrapped text grows. A single word wider than the room still
            // comes out wider and fails.
            const QRect wrapped =
                fm.boundingRect(QRect(0, 0, room.width(), INT_MAX), flags | Qt::TextWordWrap, text);
            EXPECT_LE(wrapped.width(), room.width()) << Describe(*label);
            EXPECT_LE(wrapped.height(), room.height()) << Describe(*label);
        } else {
            const QSize size = fm.size(flags, text);
            EXPECT_LE(size.width(), room.width()) << Describe(*label);
            EXPECT_LE(size.height(), room.height()) << Describe(*label);
        }
    }
    for (const QPushButton* b : SeenIn<QPushButton>(window)) {
        if (b->text().isEmpty()) continue;
        ++seen;
        SCOPED_TRACE(Quoted(*b, b->text()));
        const QSize text = QFontMetrics(b->font()).size(Qt::TextShowMnemonic, b->text());
        // The button's text is measured against the style's contents rect, not against the whole
        // button.
        const QRect room = ButtonTextRect(*b);
        EXPECT_LE(text.width(), room.width()) << Describe(*b);
        EXPECT_LE(text.height(), room.height()) << Describe(*b);
    }
    for (const QCheckBox* b : SeenIn<QCheckBox>(window)) {
        if (b->text().isEmpty()) continue;
        ++seen;
        QStyleOptionButton option;
        (b->*(&CheckPeek::initStyleOption))(&option);
        ExpectFitsIndicatorButton(
            *b, b->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, b));
    }
    for (const QRadioButton* b : SeenIn<QRadioButton>(window)) {
        if (b->text().isEmpty()) continue;
        ++seen;
        QStyleOptionButton option;
        (b->*(&RadioPeek::initStyleOption))(&option);
        ExpectFitsIndicatorButton(
            *b, b->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, b));
    }
    for (const QGroupBox* group : SeenIn<QGroupBox>(window)) {
        if (group->title().isEmpty()) continue;
        ++seen;
        SCOPED_TRACE(Quoted(*group, group->title()));
        const QRect title = GroupTitleRect(*group);
        const QFontMetrics fm(group->font());
        // Only the title's width is compared with the style's title rect; that rect must then lie
        // inside the group's own rect.
        EXPECT_LE(fm.size(Qt::TextShowMnemonic, group->title()).width(), title.width());
        EXPECT_TRUE(group->rect().contains(title)) << Describe(*group);
    }
    // A memo that cannot scroll shows all its lines, each on one line as written.
    for (const QTextEdit* memo : SeenIn<QTextEdit>(window)) {
        // Memos that are editable or can scroll are skipped.
        if (!memo->isReadOnly() || memo->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            continue;
        const QTextDocument* document = memo->document();
        // Each block (paragraph) counts as one text. A QTextDocument always has at least one
        // block, so even an empty memo adds one.
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            ++seen;
            SCOPED_TRACE(Quoted(*memo, block.text()));
            // One line per block means the layout wrapped nothing. The block's bottom, in document
            // coordinates, must stay within the viewport's height.
            EXPECT_EQ(block.layout()->lineCount(), 1) << "the line is broken";
            EXPECT_LE(document->documentLayout()->blockBoundingRect(block).bottom(),
                      memo->viewport()->height())
                << "the line is below the memo's bottom, " << Describe(*memo);
        }
    }
    return seen;
}

void ExpectControlsApart(const QWidget& window, const Overlaps& overlaps,
                         const std::vector<QString>& cut) {
    // The first pass checks the container tree from the window down. The second checks each seen
    // widget in window coordinates, which also covers controls nested inside a cut container that
    // ExpectApartIn lets pass its edge.
    ExpectApartIn(window, window, overlaps, cut);
    for (const QWidget* w : SeenIn<QWidget>(window)) {
        bool mayPass = false;
        // The walk starts at the widget itself, so a cut control and everything inside a cut
        // ancestor are exempt.
        for (const QWidget* p = w; p && p != &window; p = p->parentWidget())
            if (Listed(cut, *p)) mayPass = true;
        if (mayPass) continue;
        // w->rect() is mapped into window coordinates so that nested widgets compare against the
        // window's own rect, which starts at 0,0.
        EXPECT_TRUE(window.rect().contains(InWindow(window, *w, w->rect())))
            << Describe(*w) << " lies past the window's client area";
    }
}

}  // namespace layout
