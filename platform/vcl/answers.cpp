/*
 * Parses the text form of an answer and serves queued answers to the message box, modal dialog,
 * file dialog and colour dialog calls the driver overrides. Queue checks each answer against a
 * count bound and a byte bound, and bytes_ stays the sum of AnswerBytes over the queue by adding
 * on Queue and subtracting on Take. Each dialog call takes exactly one answer, or none when the
 * queue is empty. An answer of the wrong kind is still used up and reported through Note, and the
 * call falls back to the box's default or to cancelling.
 */
#include "platform/vcl/answers.h"

#include <QDialog>
#include <cstdio>

namespace vcl {

namespace {

const char* KindName(Answer::Kind kind) {
    switch (kind) {
        case Answer::Kind::Box:
            return "box";
        case Answer::Kind::File:
            return "file";
        case Answer::Kind::Colour:
            return "colour";
        case Answer::Kind::Cancel:
            return "cancel";
        case Answer::Kind::Dialog:
            return "dialog";
    }
    // Reached only by a value outside the enum's five named ones, all of which the switch returns
    // for.
    return "";
}

bool BoxHas(unsigned flags, int id) {
    // The low four bits pick the button set; an OK box, and any set not listed, has only IDOK.
    switch (flags & 0xF) {
        case MB_YESNO:
            return id == IDYES || id == IDNO;
        case MB_OKCANCEL:
            return id == IDOK || id == IDCANCEL;
        default:
            return id == IDOK;
    }
}

// What closing a box without choosing gives: its Cancel, OK for an OK box, No for a question.
int CancelBoxAnswer(unsigned flags) {
    switch (flags & 0xF) {
        case MB_YESNO:
            return IDNO;
        case MB_OKCANCEL:
            return IDCANCEL;
        default:
            return IDOK;
    }
}

bool IsHexColour(QStringView s) {
    // Exactly a hash and six hex digits of either case: #1a2B3c passes, while #abc and #1a2b3c4 do
    // not.
    if (s.size() != 7 || s[0] != '#') return false;
    for (int i = 1; i < 7; ++i) {
        const QChar c = s[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

}  // namespace

std::optional<Answer> ParseAnswer(const QString& text, QString* error) {
    auto bad = [&](const QString& why) -> std::optional<Answer> {
        if (error) *error = why;
        return std::nullopt;
    };
    // Views of the text: a long answer is not copied on its way to being refused.
    const qsizetype lf = text.indexOf('\n');
    // head is the first line without a trailing carriage return: "box 6\r\n" gives head "box 6"
    // and an empty rest, so it counts as one line.
    QStringView head = lf < 0 ? QStringView(text) : QStringView(text).left(lf);
    if (head.endsWith('\r')) head.chop(1);
    const QStringView rest = lf < 0 ? QStringView() : QStringView(text).mid(lf + 1);
    // Only a dialog's answer has more lines; a single trailing line feed is forgiven.
    const bool oneLine = rest.trimmed().isEmpty();

    Answer a;
    // Checked before oneLine, as a dialog is the one answer allowed lines after its first; the
    // rest, empty or not, is left to ParseSteps to accept or refuse.
    if (head == u"dialog") {
        QString why;
        auto steps = ParseSteps(rest, &why);
        if (!steps) return bad(why);
        a.kind = Answer::Kind::Dialog;
        a.steps = std::move(*steps);
        return a;
    }
    if (!oneLine) return bad("only a dialog answer has steps after its first line");
    if (head == u"cancel") {
        a.kind = Answer::Kind::Cancel;
        return a;
    }
    if (head.startsWith(u"box ")) {
        const QStringView id = head.mid(4);
        a.kind = Answer::Kind::Box;
        // The text must equal a number's decimal form exactly, so "box 06" or "box 6 " matches
        // none, leaves box at 0 and is refused.
        for (const int v : {IDOK, IDCANCEL, IDYES, IDNO})
            if (id == QString::number(v)) a.box = v;
        if (a.box == 0) return bad("a box answer is box 1, 2, 6 or 7");
        return a;
    }
    if (head.startsWith(u"file ")) {
        a.kind = Answer::Kind::File;
        // Everything after "file " is the path, spaces included; it is not checked against the
        // file system.
        a.file = head.mid(5).toString();
        if (a.file.isEmpty()) return bad("a file answer needs a path");
        return a;
    }
    if (head.startsWith(u"colour ")) {
        const QStringView c = head.mid(7);
        if (!IsHexColour(c)) return bad("a colour answer is colour #RRGGBB");
        a.kind = Answer::Kind::Colour;
        a.colour = QColor(c.toString());
        return a;
    }
    return bad("an answer is box ID, file PATH, colour #RRGGBB, cancel or dialog");
}

std::size_t AnswerBytes(const Answer& answer) {
    // A text's share: its characters and, when it has any, its own allocation.
    const auto text = [](const QString& s) -> std::size_t {
        // A non-empty text counts 32 bytes for its allocation plus two a character: a 10-character
        // path counts 52.
        return s.isEmpty() ? 0 : 32 + static_cast<std::size_t>(s.size()) * sizeof(QChar);
    };
    std::size_t bytes = sizeof(Answer) + text(answer.file);
    for (const Step& step : answer.steps)
        bytes += sizeof(Step) + text(step.control) + text(step.part) + text(step.value);
    return bytes;
}

int DefaultBoxAnswer(unsigned flags) { return (flags & 0xF) == MB_YESNO ? IDYES : IDOK; }

bool AnsweringDriver::Queue(const QString& text, QString* error) {
    auto a = ParseAnswer(text, error);
    if (!a) return false;
    return Queue(std::move(*a), error);
}

bool AnsweringDriver::Queue(Answer answer, QString* error) {
    if (queue_.size() >= kMaxQueued) {
        if (error) *error = "more than " + QString::number(kMaxQueued) + " answers queued";
        return false;
    }
    const std::size_t bytes = AnswerBytes(answer);
    // Written as a subtraction so the sum cannot overflow; bytes_ only grows after passing this
    // test, so it never exceeds kMaxQueuedBytes and the right side cannot wrap.
    if (bytes > kMaxQueuedBytes - bytes_) {
        if (error)
            *error = "the answers queued would hold more than " +
                     QString::number(kMaxQueuedBytes >> 20) + " MiB";
        return false;
    }
    queue_.push_back(std::move(answer));
    bytes_ += bytes;
    return true;
}

std::optional<Answer> AnsweringDriver::Take() {
    if (queue_.empty()) return std::nullopt;
    Answer a = std::move(queue_.front());
    queue_.pop_front();
    // The answer moved out has the same texts and steps it was queued with, so this takes off
    // exactly what Queue added.
    bytes_ -= AnswerBytes(a);
    return a;
}

void AnsweringDriver::Note(const QString& line) {
    // A set OnNote gets the line without the "answer: " prefix and nothing is written to standard
    // error.
    if (OnNote) return OnNote(line);
    const QByteArray bytes = ("answer: " + line).toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}

int AnsweringDriver::MessageBox(const MessageBoxRecord& box) {
    const auto a = Take();
    if (!a) return DefaultBoxAnswer(box.flags);
    // Cancel on a box gives what closing it would: IDCANCEL, IDNO or IDOK by its buttons.
    if (a->kind == Answer::Kind::Cancel) return CancelBoxAnswer(box.flags);
    if (a->kind == Answer::Kind::Box) {
        // A box answer counts only for a button the box has: on an OK/Cancel box, an IDYES answer
        // is noted and IDOK returned.
        if (BoxHas(box.flags, a->box)) return a->box;
        Note("the box \"" + box.caption + "\" has no button " + QString::number(a->box) +
             "; it took its default");
        return DefaultBoxAnswer(box.flags);
    }
    Note(QString("a %1 answer does not fit the box \"%2\"; it took its default")
             .arg(KindName(a->kind), box.caption));
    return DefaultBoxAnswer(box.flags);
}

int AnsweringDriver::ShowModal(QDialog& dialog) {
    const auto a = Take();
    // mrCancel for an empty queue and for a cancel answer alike.
    if (!a || a->kind == Answer::Kind::Cancel) return mrCancel;
    const QString name = WindowName(dialog);
    if (a->kind != Answer::Kind::Dialog) {
        Note(QString("a %1 answer does not fit the dialog %2; it was cancelled")
                 .arg(KindName(a->kind), name));
        return mrCancel;
    }
    QString error;
    // AnswerDialog plays the steps on the dialog and gives its result, setting error when a step
    // fails.
    const int result = AnswerDialog(dialog, a->steps, &error);
    // A dialog that closed before the failing step keeps the result it closed with.
    if (!error.isEmpty()) Note("dialog " + name + ": " + error);
    return result;
}

std::optional<QString> AnsweringDriver::FileDialog(const FileDialogRequest& request) {
    const auto a = Take();
    if (!a || a->kind == Answer::Kind::Cancel) return std::nullopt;
    // The path is handed back as queued, without any check that it exists.
    if (a->kind == Answer::Kind::File) return a->file;
    Note(QString("a %1 answer does not fit the file dialog \"%2\"; it was cancelled")
             .arg(KindName(a->kind), request.title));
    return std::nullopt;
}

// The initial colour plays no part: the result is the queued colour or a cancel.
std::optional<QColor> AnsweringDriver::ColorDialog(const QColor&) {
    const auto a = Take();
    if (!a || a->kind == Answer::Kind::Cancel) return std::nullopt;
    if (a->kind == Answer::Kind::Colour) return a->colour;
    Note(QString("a %1 answer does not fit the colour dialog; it was cancelled")
             .arg(KindName(a->kind)));
    return std::nullopt;
}

}  // namespace vcl
