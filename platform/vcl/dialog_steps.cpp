#include "platform/vcl/dialog_steps.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeView>
#include <QValidator>
#include <algorithm>
#include <functional>

#include "platform/vcl/application.h"
#include "platform/vcl/modal_form.h"
#include "platform/vcl/tree_view.h"
#include "platform/vcl/up_down.h"

namespace vcl {

namespace {

using Result = std::optional<QString>;

// A text quoted in a message: its head, cut between characters as a reader sees them, so
// that no surrogate is left alone and an emoji or an accented letter stays whole or goes whole.
QString Shorten(QStringView s) {
    constexpr qsizetype kMax = 80, kHead = 77;
    if (s.size() <= kMax) return s.toString();
    // A boundary depends on the characters around it only: a few past the cut decide it.
    const QString window = s.left(kHead + 8).toString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
    finder.setPosition(kHead);
    qsizetype cut = finder.isAtBoundary() ? kHead : finder.toPreviousBoundary();
    // One cluster longer than the head (a run of combining marks): cut between code points.
    if (cut <= 0) cut = s[kHead - 1].isHighSurrogate() ? kHead - 1 : kHead;
    return s.left(cut).toString() + "...";
}

QString LineText(const Step& s) {
    if (s.kind == Step::Kind::Press) return "press " + s.control;
    return s.control + (s.part.isEmpty() ? QString() : "." + s.part) + "=" + s.value;
}

QString Fail(const Step& s, const QString& why) {
    return "step " + QString::number(s.line) + " \"" + Shorten(LineText(s)) + "\": " + why;
}

// Object names as the forms give them: no blanks, no '=' or '.'.
bool ValidName(QStringView name) {
    if (name.isEmpty() || name.size() > 200) return false;
    for (QChar c : name)
        if (c.isSpace() || c == '=' || c == '.') return false;
    return true;
}

// A decimal integer: optional '-', 1 to 10 digits, nothing else.
std::optional<long long> ParseInteger(QStringView s) {
    const qsizetype i = s.startsWith('-') ? 1 : 0;
    if (s.size() - i < 1 || s.size() - i > 10) return std::nullopt;
    long long v = 0;
    for (qsizetype k = i; k < s.size(); ++k) {
        if (s[k] < '0' || s[k] > '9') return std::nullopt;
        v = v * 10 + (s[k].unicode() - '0');
    }
    return i ? -v : v;
}

bool Signed(QStringView s) { return s.startsWith('-') || s.startsWith('+'); }

// An index: 1 to 10 digits and nothing else; unlike a number it takes no sign.
std::optional<int> ParseIndex(QStringView s) {
    if (Signed(s)) return std::nullopt;
    const auto v = ParseInteger(s);
    if (!v || *v > 0x7fffffff) return std::nullopt;
    return static_cast<int>(*v);
}

// Why a value that is no index is refused: a sign has its own reason, as "-0" would
// otherwise look like a good index to whoever sent it.
QString NoIndex(QStringView part, const QString& why) {
    if (Signed(part)) return why + ": an index takes no sign";
    return why;
}

std::optional<bool> ParseFlag(QStringView s) {
    if (s == u"0") return false;
    if (s == u"1") return true;
    return std::nullopt;
}

// "N:B": an index and a flag.
std::optional<std::pair<int, bool>> ParseIndexFlag(QStringView s) {
    const qsizetype colon = s.indexOf(':');
    if (colon < 0) return std::nullopt;
    const auto index = ParseIndex(s.left(colon));
    const auto flag = ParseFlag(s.mid(colon + 1));
    if (!index || !flag) return std::nullopt;
    return std::make_pair(*index, *flag);
}

// A left click (and for a double click the rest of the sequence) at a point of the widget,
// delivered as the windowing system would.
void SendClick(QWidget* target, const QPoint& at, bool twice) {
    const QPointF local(at);
    const QPointF global(target->mapToGlobal(at));
    auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
        QMouseEvent e(type, local, global, Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    if (!twice) return;
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
}

// Rows of a list, or nodes of a tree in index order (as if every node were expanded).
QModelIndex NthIndex(const QAbstractItemView& view, int n, int* count) {
    const QAbstractItemModel* model = view.model();
    *count = 0;
    if (!model) return {};
    QModelIndex found;
    if (!qobject_cast<const QTreeView*>(&view)) {
        *count = model->rowCount(view.rootIndex());
        return n < *count ? model->index(n, 0, view.rootIndex()) : QModelIndex();
    }
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        const int rows = model->rowCount(parent);
        for (int r = 0; r < rows; ++r) {
            const QModelIndex i = model->index(r, 0, parent);
            if (*count == n) found = i;
            ++*count;
            walk(i);
        }
    };
    walk(view.rootIndex());
    return found;
}

QString OutOfRange(const char* what, int n, int count) {
    return QString("no %1 %2 (there %3 %4)")
        .arg(what)
        .arg(n)
        .arg(count == 1 ? "is" : "are")
        .arg(count);
}

Result ClickTreeNode(const Step& s, TTreeView& tree, int n, bool stateIcon, bool twice) {
    TTreeNode* node = tree.Item(n);
    if (!node) return Fail(s, OutOfRange("node", n, tree.Count()));
    node->MakeVisible();
    const QRect r = stateIcon ? node->StateIconRect() : node->DisplayRect(true);
    if (r.isEmpty()) return Fail(s, QString("node %1 cannot be seen").arg(n));
    SendClick(tree.viewport(), r.center(), twice);
    return std::nullopt;
}

Result SetLineEdit(const Step& s, QLineEdit& edit) {
    if (edit.isReadOnly()) return Fail(s, "the edit is read-only");
    // As typed over the whole text: textEdited and textChanged fire, the validator and the
    // length limit apply. The edit's own limits decide whether it takes the text; what the
    // window's change handlers then make of it (a clamp to a range, say) is the window's.
    const auto refused = [&] {
        return Fail(s,
                    "the edit does not take this text (it holds \"" + Shorten(edit.text()) + "\")");
    };
    if (s.value.size() > edit.maxLength())
        return Fail(s, QString("the edit does not take this text: it takes at most %1 characters")
                           .arg(edit.maxLength()));
    if (const QValidator* validator = edit.validator()) {
        QString text = s.value;
        int pos = static_cast<int>(text.size());
        if (validator->validate(text, pos) == QValidator::Invalid) return refused();
    }
    int edits = 0;
    const QMetaObject::Connection counter =
        QObject::connect(&edit, &QLineEdit::textEdited, [&edits] { ++edits; });
    edit.selectAll();
    edit.insert(s.value);
    QObject::disconnect(counter);
    if (edit.text() != s.value && edits == 0) return refused();
    // The edit's undo history keeps every character removed and inserted, for the window's
    // life: a peer filling an edit again and again would grow it without bound. Setting the
    // same text again drops the history (and fires nothing, as the text does not change).
    edit.setText(edit.text());
    edit.setModified(true);
    if (edit.hasAcceptableInput()) emit edit.editingFinished();
    return std::nullopt;
}

// The memo's value with its escapes undone: "\n" is a line break, "\\" a backslash.
std::optional<QString> Unescaped(const QString& value) {
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            text += value[i];
            continue;
        }
        if (++i == value.size()) return std::nullopt;
        if (value[i] == 'n')
            text += '\n';
        else if (value[i] == '\\')
            text += '\\';
        else
            return std::nullopt;
    }
    return text;
}

template <class Memo>
Result SetMemo(const Step& s, Memo& memo) {
    if (memo.isReadOnly()) return Fail(s, "the memo is read-only");
    const auto text = Unescaped(s.value);
    if (!text) return Fail(s, "a memo's value knows only the escapes \\n and \\\\");
    // The whole text replaced, as a user's edit does: the change event fires; no undo history
    // is kept.
    memo.setPlainText(*text);
    memo.document()->setModified(true);
    return std::nullopt;
}

// "MEMO.copy=all" and "MEMO.paste=all": the whole text selected and copied to the clipboard,
// or replaced by the clipboard's text, as Ctrl+A then Ctrl+C or Ctrl+V do.
template <class Memo>
Result Clipboard(const Step& s, Memo& memo) {
    if (s.value != u"all") return Fail(s, "the memo's clipboard steps take all");
    if (s.part == u"paste" && memo.isReadOnly()) return Fail(s, "the memo is read-only");
    memo.selectAll();
    if (s.part == u"copy")
        memo.copy();
    else
        memo.paste();
    return std::nullopt;
}

Result MemoClipboard(const Step& s, QWidget& w) {
    if (auto* memo = qobject_cast<QPlainTextEdit*>(&w)) return Clipboard(s, *memo);
    if (auto* memo = qobject_cast<QTextEdit*>(&w)) return Clipboard(s, *memo);
    return Fail(s, "the control is no memo");
}

Result SetItemIndex(const Step& s, QWidget& w) {
    const auto index = ParseIndex(s.value);
    if (!index) return Fail(s, NoIndex(s.value, "the value is no index"));
    w.setProperty("ItemIndex", *index);
    if (w.property("ItemIndex").toInt() != *index)
        return Fail(s, QString("index %1 is not taken").arg(*index));
    return std::nullopt;
}

// "I,J,...": several rows, as ctrl-clicks select them in a list that lets several be
// selected. The selection is exactly those rows; the last one is the current row.
Result SelectRows(const Step& s, QAbstractItemView& view) {
    const auto mode = view.selectionMode();
    if (mode != QAbstractItemView::MultiSelection && mode != QAbstractItemView::ExtendedSelection)
        return Fail(s, "the list lets only one row be selected");
    if (!view.selectionModel()) return Fail(s, "the list has no selection");
    int count = 0;
    NthIndex(view, -1, &count);
    std::vector<bool> taken(static_cast<std::size_t>(count));
    int lastRow = -1;
    // Part by part, so a long list stops at its first bad part and makes no list of parts.
    const QStringView value(s.value);
    for (qsizetype from = 0; from <= value.size();) {
        qsizetype comma = value.indexOf(',', from);
        if (comma < 0) comma = value.size();
        const QStringView part = value.mid(from, comma - from);
        from = comma + 1;
        const auto n = ParseIndex(part);
        if (!n) return Fail(s, NoIndex(part, "the value is no list of row indexes (I,J,...)"));
        if (*n >= count) return Fail(s, OutOfRange("row", *n, count));
        if (taken[static_cast<std::size_t>(*n)])
            return Fail(s, QString("row %1 is given twice").arg(*n));
        taken[static_cast<std::size_t>(*n)] = true;
        lastRow = *n;
    }
    // Neighbouring rows become one range, each as wide as its row, and the whole selection goes
    // to the model at once: Qt merges and compares selections range by range against each
    // other, so one range per row, or a non-empty selection replaced, would cost rows squared.
    std::vector<QModelIndex> indexes;
    if (qobject_cast<const QTreeView*>(&view)) {
        indexes.reserve(taken.size());
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int r = 0; r < view.model()->rowCount(parent); ++r) {
                indexes.push_back(view.model()->index(r, 0, parent));
                walk(indexes.back());
            }
        };
        walk(view.rootIndex());
    }
    auto at = [&](int n) {
        return indexes.empty() ? view.model()->index(n, 0, view.rootIndex())
                               : indexes[static_cast<std::size_t>(n)];
    };
    QItemSelection selection;
    for (int n = 0; n < count; ++n) {
        if (!taken[static_cast<std::size_t>(n)]) continue;
        const QModelIndex first = at(n);
        QModelIndex end = first;
        while (n + 1 < count && taken[static_cast<std::size_t>(n + 1)]) {
            const QModelIndex next = at(n + 1);
            if (next.parent() != first.parent() || next.row() != end.row() + 1) break;
            end = next;
            ++n;
        }
        const int lastColumn = std::max(0, view.model()->columnCount(first.parent()) - 1);
        selection.append(QItemSelectionRange(first, end.siblingAtColumn(lastColumn)));
    }
    const QModelIndex last = at(lastRow);
    view.scrollTo(last);
    view.selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
    view.selectionModel()->clearSelection();  // nothing to compare the new selection with
    view.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    return std::nullopt;
}

Result SelectRow(const Step& s, QAbstractItemView& view) {
    if (s.value.contains(',')) return SelectRows(s, view);
    const auto n = ParseIndex(s.value);
    if (!n) return Fail(s, NoIndex(s.value, "the value is no row index"));
    int count = 0;
    const QModelIndex index = NthIndex(view, *n, &count);
    if (!index.isValid()) return Fail(s, OutOfRange("row", *n, count));
    if (!view.selectionModel()) return Fail(s, "the list has no selection");
    view.scrollTo(index);
    view.selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return std::nullopt;
}

Result SetCheck(const Step& s, QWidget& w) {
    const auto v = ParseIndexFlag(s.value);
    if (!v) return Fail(s, NoIndex(s.value, "the value is not INDEX:0 or INDEX:1"));
    const auto [n, on] = *v;
    if (auto* tree = qobject_cast<TTreeView*>(&w)) {
        TTreeNode* node = tree->Item(n);
        if (!node) return Fail(s, OutOfRange("node", n, tree->Count()));
        // State image 1 is off, 2 on; the user toggles it by clicking it.
        const int state = node->StateIndex();
        if (state != 1 && state != 2) return Fail(s, QString("node %1 has no check mark").arg(n));
        if ((state == 2) == on) return std::nullopt;
        return ClickTreeNode(s, *tree, n, true, false);
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(&w)) {
        int count = 0;
        const QModelIndex index = NthIndex(*view, n, &count);
        if (!index.isValid()) return Fail(s, OutOfRange("row", n, count));
        if (!(index.flags() & Qt::ItemIsUserCheckable))
            return Fail(s, QString("row %1 has no check box").arg(n));
        view->model()->setData(index, on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        return std::nullopt;
    }
    return Fail(s, "the control has no check marks");
}

Result DoubleClickRow(const Step& s, QWidget& w) {
    const auto n = ParseIndex(s.value);
    if (!n) return Fail(s, NoIndex(s.value, "the value is no index"));
    if (auto* tree = qobject_cast<TTreeView*>(&w)) return ClickTreeNode(s, *tree, *n, false, true);
    auto* view = qobject_cast<QAbstractItemView*>(&w);
    if (!view) return Fail(s, "the control has no rows");
    if (Result r = SelectRow(s, *view)) return r;
    int count = 0;
    QModelIndex index = NthIndex(*view, *n, &count);
    // A check box in the first column is not where a row is double-clicked.
    if ((index.flags() & Qt::ItemIsUserCheckable) && view->model()->columnCount(index.parent()) > 1)
        index = index.siblingAtColumn(1);
    const QRect r = view->visualRect(index);
    if (r.isEmpty()) return Fail(s, QString("row %1 cannot be seen").arg(*n));
    SendClick(view->viewport(), r.center(), true);
    return std::nullopt;
}

Result SetValue(const Step& s, QWidget& w) {
    if (s.part == "check") return SetCheck(s, w);
    if (s.part == "dblclick") return DoubleClickRow(s, w);
    if (s.part == "copy" || s.part == "paste") return MemoClipboard(s, w);
    if (!s.part.isEmpty())
        return Fail(s, "no part \"" + s.part + "\" (check, dblclick, copy, paste)");

    // A control of ours that has an item index (a radio group) says so with a property.
    if (w.metaObject()->indexOfProperty("ItemIndex") >= 0) return SetItemIndex(s, w);
    if (auto* edit = qobject_cast<QLineEdit*>(&w)) return SetLineEdit(s, *edit);
    if (auto* memo = qobject_cast<QPlainTextEdit*>(&w)) return SetMemo(s, *memo);
    if (auto* memo = qobject_cast<QTextEdit*>(&w)) return SetMemo(s, *memo);
    if (auto* spin = qobject_cast<QSpinBox*>(&w)) {
        const auto v = ParseInteger(s.value);
        if (!v) return Fail(s, "the value is no whole number");
        if (*v < spin->minimum() || *v > spin->maximum())
            return Fail(
                s, QString("out of range (%1 to %2)").arg(spin->minimum()).arg(spin->maximum()));
        spin->setValue(static_cast<int>(*v));
        return std::nullopt;
    }
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(&w)) {
        bool ok = false;
        const double v = QLocale::c().toDouble(s.value, &ok);
        if (!ok || s.value.trimmed() != s.value) return Fail(s, "the value is no number");
        if (v < spin->minimum() || v > spin->maximum())
            return Fail(
                s, QString("out of range (%1 to %2)").arg(spin->minimum()).arg(spin->maximum()));
        spin->setValue(v);
        return std::nullopt;
    }
    if (auto* upDown = qobject_cast<TUpDown*>(&w)) {
        const auto v = ParseInteger(s.value);
        if (!v) return Fail(s, "the value is no whole number");
        if (*v < upDown->Min() || *v > upDown->Max())
            return Fail(s,
                        QString("out of range (%1 to %2)").arg(upDown->Min()).arg(upDown->Max()));
        upDown->SetPosition(static_cast<int>(*v));
        return std::nullopt;
    }
    if (auto* check = qobject_cast<QCheckBox*>(&w)) {
        const auto on = ParseFlag(s.value);
        if (!on) return Fail(s, "a check box takes 0 or 1");
        if (check->isChecked() != *on) check->click();
        return std::nullopt;
    }
    if (auto* radio = qobject_cast<QRadioButton*>(&w)) {
        if (s.value == "0") return Fail(s, "a radio button is cleared by choosing another");
        if (s.value != "1") return Fail(s, "a radio button takes 1");
        if (!radio->isChecked()) radio->click();
        return std::nullopt;
    }
    if (auto* combo = qobject_cast<QComboBox*>(&w)) {
        const auto i = ParseIndex(s.value);
        if (!i) return Fail(s, NoIndex(s.value, "the value is no index"));
        if (*i >= combo->count()) return Fail(s, OutOfRange("entry", *i, combo->count()));
        // A user's choice: the change event when it differs, the choice event in any case.
        combo->setCurrentIndex(*i);
        emit combo->activated(*i);
        emit combo->textActivated(combo->itemText(*i));
        return std::nullopt;
    }
    if (auto* tree = qobject_cast<TTreeView*>(&w)) {
        const auto n = ParseIndex(s.value);
        if (!n) return Fail(s, NoIndex(s.value, "the value is no node index"));
        return ClickTreeNode(s, *tree, *n, false, false);
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(&w)) return SelectRow(s, *view);
    if (qobject_cast<QAbstractButton*>(&w)) return Fail(s, "a button takes no value: press it");

    // A group of radio buttons: the index chooses among them, in their order in the form.
    const QList<QRadioButton*> radios = w.findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    if (!radios.isEmpty()) {
        const auto i = ParseIndex(s.value);
        if (!i) return Fail(s, NoIndex(s.value, "the value is no index"));
        if (*i >= radios.size()) return Fail(s, OutOfRange("button", *i, int(radios.size())));
        QRadioButton* radio = radios[*i];
        if (!radio->isEnabled()) return Fail(s, QString("button %1 is disabled").arg(*i));
        if (!radio->isChecked()) radio->click();
        return std::nullopt;
    }
    return Fail(s, QString("a %1 takes no value").arg(w.metaObject()->className()));
}

Result Press(const Step& s, QWidget& window) {
    if (s.control == "ok" || s.control == "cancel") {
        auto* dialog = qobject_cast<QDialog*>(&window);
        if (!dialog) return Fail(s, "the window is no dialog");
        if (s.control == "ok")
            dialog->accept();
        else
            dialog->reject();
        return std::nullopt;
    }
    if (QWidget* w = window.findChild<QWidget*>(s.control)) {
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (!button) return Fail(s, QString("a %1 is no button").arg(w->metaObject()->className()));
        if (!button->isVisibleTo(&window)) return Fail(s, "the button is hidden");
        if (!button->isEnabled()) return Fail(s, "the button is disabled");
        button->click();
        return std::nullopt;
    }
    if (QAction* action = window.findChild<QAction*>(s.control)) {
        if (!action->isEnabled()) return Fail(s, "the command is disabled");
        action->trigger();
        return std::nullopt;
    }
    return Fail(s, "no button of that name");
}

}  // namespace

std::optional<std::vector<Step>> ParseSteps(QStringView text, QString* error) {
    // The lines are counted before any is taken apart, blank ones too: a text of line feeds
    // alone costs no more than its own bytes.
    const qsizetype lines = text.count(u'\n') + (text.isEmpty() || text.endsWith(u'\n') ? 0 : 1);
    if (lines > kMaxSteps) {
        if (error) *error = "more than " + QString::number(kMaxSteps) + " lines";
        return std::nullopt;
    }
    std::vector<Step> steps;
    int number = 0;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype lf = text.indexOf('\n', at);
        QStringView line = text.mid(at, (lf < 0 ? text.size() : lf) - at);
        at = lf < 0 ? text.size() : lf + 1;
        ++number;
        if (line.endsWith('\r')) line.chop(1);
        if (line.trimmed().isEmpty()) continue;
        auto bad = [&](const QString& why) {
            if (error)
                *error = "line " + QString::number(number) + " \"" + Shorten(line) + "\": " + why;
            return std::nullopt;
        };
        Step step;
        step.line = number;
        if (line.startsWith(u"press ") || line == u"press") {
            step.kind = Step::Kind::Press;
            if (!ValidName(line.mid(6))) return bad("press needs a button's name, ok or cancel");
            step.control = line.mid(6).toString();
        } else {
            const qsizetype eq = line.indexOf('=');
            if (eq < 0) return bad("a step is CONTROL=VALUE or press NAME");
            const QStringView target = line.left(eq);
            const qsizetype dot = target.indexOf('.');
            const QStringView control = dot < 0 ? target : target.left(dot);
            if (!ValidName(control)) return bad("no control name before '='");
            if (dot >= 0 && !ValidName(target.mid(dot + 1))) return bad("no part name after '.'");
            step.control = control.toString();
            if (dot >= 0) step.part = target.mid(dot + 1).toString();
            step.value = line.mid(eq + 1).toString();
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

std::optional<QString> RunSteps(QWidget& window, const std::vector<Step>& steps) {
    const QPointer<QWidget> guard(&window);
    const bool wasOpen = window.isVisible();
    for (const Step& s : steps) {
        if (!guard) return Fail(s, "the window is gone");
        if (wasOpen && !guard->isVisible()) return Fail(s, "the window has closed");
        Result r;
        if (s.kind == Step::Kind::Press) {
            r = Press(s, *guard);
        } else if (QWidget* w = guard->findChild<QWidget*>(s.control)) {
            if (!w->isVisibleTo(guard))
                r = Fail(s, "the control is hidden");
            else if (!w->isEnabled())
                r = Fail(s, "the control is disabled");
            else
                r = SetValue(s, *w);
        } else {
            r = Fail(s, "no control of that name");
        }
        if (r) return r;
    }
    return std::nullopt;
}

int AnswerDialog(QDialog& dialog, const std::vector<Step>& steps, QString* error) {
    const QPointer<QDialog> guard(&dialog);
    std::optional<int> result;
    const QMetaObject::Connection finished =
        QObject::connect(&dialog, &QDialog::finished, [&result](int r) {
            if (!result) result = r;
        });
    dialog.show();
    if (const Result failed = RunSteps(dialog, steps); failed && error) *error = *failed;
    if (guard) {
        if (!result) guard->reject();
        QObject::disconnect(finished);
        guard->hide();
    }
    return result ? ModalResultOf(*result) : mrCancel;
}

QString WindowName(const QWidget& window) {
    const QString cls = QString::fromLatin1(window.metaObject()->className());
    if (cls.startsWith('Q') && !window.objectName().isEmpty()) return window.objectName();
    return cls;
}

QWidget* FindOpenWindow(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && WindowName(*w) == name) return w;
    return nullptr;
}

std::optional<QString> RunWindowCommand(const QString& text) {
    const qsizetype lf = text.indexOf('\n');
    QStringView name = lf < 0 ? QStringView(text) : QStringView(text).left(lf);
    if (name.endsWith('\r')) name.chop(1);
    if (!ValidName(name)) return QString("a window message begins with the window's name");
    QString error;
    const auto steps = ParseSteps(lf < 0 ? QStringView() : QStringView(text).mid(lf + 1), &error);
    if (!steps) return error;
    const QString wanted = name.toString();
    QWidget* window = FindOpenWindow(wanted);
    if (!window) return "no window " + wanted + " is open";
    return RunSteps(*window, *steps);
}

}  // namespace vcl
