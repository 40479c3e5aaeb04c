#pragma once
// Answers queued for the next dialogs, in order, and the driver that takes them: what the movie
// peer's `answer` messages fill, what unattended runs fall back to when none is queued, and a
// driver the window tests can install.

#include <QColor>
#include <QString>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/vcl/application.h"
#include "platform/vcl/dialog_steps.h"

namespace vcl {

struct Answer {
    enum class Kind { Box, File, Colour, Cancel, Dialog };
    Kind kind = Kind::Cancel;
    int box = 0;              // Box: IDOK, IDCANCEL, IDYES or IDNO
    QString file;             // File
    QColor colour;            // Colour
    std::vector<Step> steps;  // Dialog
};

// `box ID`, `file PATH`, `colour #RRGGBB`, `cancel`, or `dialog` and steps on the lines after it.
// Nullopt and *error when the text is none of these.
std::optional<Answer> ParseAnswer(const QString& text, QString* error = nullptr);

// What an answer holds as queued: its texts at two bytes a character, and its steps' own
// objects, so that many short steps count as well as long texts.
std::size_t AnswerBytes(const Answer& answer);

// The answer a box takes by default: OK, or Yes for a Yes/No question.
int DefaultBoxAnswer(unsigned flags);

class AnsweringDriver : public TestDriver {
  public:
    // A peer that queues more than this without showing dialogs is refused: this many answers,
    // or answers that hold this many bytes together (AnswerBytes).
    static constexpr std::size_t kMaxQueued = 1000;
    static constexpr std::size_t kMaxQueuedBytes = 16u << 20;

    // Queues an answer for the next dialog. False (and *error) when the text is no answer or
    // the queue is full.
    bool Queue(const QString& text, QString* error = nullptr);
    bool Queue(Answer answer, QString* error = nullptr);
    bool Empty() const { return queue_.empty(); }
    std::size_t Size() const { return queue_.size(); }
    std::size_t QueuedBytes() const { return bytes_; }
    void Clear() {
        queue_.clear();
        bytes_ = 0;
    }

    // Each takes the next queued answer; with none queued, the unattended default: a box its
    // default answer, everything else is cancelled. An answer that does not fit what is shown
    // (a file name for a message box, a box answer with a button the box does not have) is used
    // up, noted, and the default taken instead.
    int MessageBox(const MessageBoxRecord& box) override;
    int ShowModal(QDialog& dialog) override;
    std::optional<QString> FileDialog(const FileDialogRequest& request) override;
    std::optional<QColor> ColorDialog(const QColor& initial) override;

    // Where notes about answers that did not fit, and steps that failed, go: one line each.
    // Standard error unless set.
    std::function<void(const QString& line)> OnNote;

  private:
    std::optional<Answer> Take();
    void Note(const QString& line);

    std::deque<Answer> queue_;
    std::size_t bytes_ = 0;  // AnswerBytes of what is queued
};

}  // namespace vcl
