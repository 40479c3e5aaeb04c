/*
 * Takes the place of the application's dialogs during a test. It registers itself as the
 * application's test driver for its lifetime, records each message box, modal dialog name, file
 * request and colour request, and answers each from the front of a queue of its own. When a queue
 * is empty it gives a fixed answer: Yes or OK for a message box, Cancel for a modal dialog, and no
 * choice for file and colour dialogs.
 */
#pragma once
// A test driver that records what the program shows and answers from queues.

#include <gtest/gtest.h>

#include <QDialog>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/vcl/application.h"
#include "platform/vcl/dialog_steps.h"

class RecordingDriver : public vcl::TestDriver {
  public:
    RecordingDriver() { vcl::Application().SetTestDriver(this); }
    ~RecordingDriver() override { vcl::Application().SetTestDriver(nullptr); }

    int MessageBox(const vcl::MessageBoxRecord& box) override {
        boxes.push_back(box);
        if (!boxAnswers.empty()) {
            const int r = boxAnswers.front();
            boxAnswers.pop_front();
            return r;
        }
        // Only the low four bits are compared, so MB_YESNO combined with an icon flag still counts
        // as a yes/no box.
        return (box.flags & 0xF) == vcl::MB_YESNO ? vcl::IDYES : vcl::IDOK;
    }
    int ShowModal(QDialog& dialog) override {
        dialogs.push_back(dialog.objectName());
        if (!dialogHandlers.empty()) {
            // The handler is moved out and popped before it runs, so a dialog it opens in turn
            // gets the next handler in the queue.
            auto h = std::move(dialogHandlers.front());
            dialogHandlers.pop_front();
            return h(dialog);
        }
        return vcl::mrCancel;
    }
    std::optional<QString> FileDialog(const vcl::FileDialogRequest& request) override {
        fileDialogs.push_back(request);
        if (fileAnswers.empty()) return std::nullopt;
        auto a = fileAnswers.front();
        fileAnswers.pop_front();
        return a;
    }
    std::optional<QColor> ColorDialog(const QColor& initial) override {
        colorInitials.push_back(initial);
        if (colorAnswers.empty()) return std::nullopt;
        auto a = colorAnswers.front();
        colorAnswers.pop_front();
        return a;
    }

    // A dialog handler that answers with steps, as the movie peer's `answer dialog` does; the
    // steps must parse. A failing step's text goes to *error when given.
    static std::function<int(QDialog&)> Steps(const QString& text, QString* error = nullptr) {
        auto steps = vcl::ParseSteps(text);
        EXPECT_TRUE(steps) << text.toStdString();
        // A parse failure has already failed the test through EXPECT_TRUE; the handler then
        // answers with no steps.
        return [steps = steps.value_or(std::vector<vcl::Step>{}), error](QDialog& dialog) {
            return vcl::AnswerDialog(dialog, steps, error);
        };
    }

    std::vector<vcl::MessageBoxRecord> boxes;
    std::deque<int> boxAnswers;
    std::vector<QString> dialogs;
    std::deque<std::function<int(QDialog&)>> dialogHandlers;
    std::vector<vcl::FileDialogRequest> fileDialogs;
    std::deque<std::optional<QString>> fileAnswers;
    std::vector<QColor> colorInitials;
    std::deque<std::optional<QColor>> colorAnswers;
};
