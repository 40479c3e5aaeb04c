// The answer queue's bounds: at most kMaxQueued answers and kMaxQueuedBytes of what they hold;
// taking an answer frees its share.

#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "platform/vcl/answers.h"

namespace {

using vcl::AnsweringDriver;

QString FileAnswer(qsizetype chars) { return "file /" + QString(chars - 1, 'a'); }

TEST(AnswerQueueBytes, AreBoundedAndFreedAsAnswersAreTaken) {
    AnsweringDriver driver;
    // Each holds about 2 MiB: two bytes a character.
    const QString answer = FileAnswer(1 << 20);
    QString error;
    int queued = 0;
    while (driver.Queue(answer, &error)) ++queued;
    EXPECT_EQ(queued, static_cast<int>(AnsweringDriver::kMaxQueuedBytes / (2u << 20)) - 1);
    EXPECT_NE(error.toStdString().find("would hold more than 16 MiB"), std::string::npos)
        << error.toStdString();
    EXPECT_LE(driver.QueuedBytes(), AnsweringDriver::kMaxQueuedBytes);
    EXPECT_EQ(driver.Size(), static_cast<std::size_t>(queued));

    // The first taken is the first queued, and its room is free again.
    const auto taken = driver.FileDialog({});
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->size(), 1 << 20);
    EXPECT_TRUE(driver.Queue(answer));
    EXPECT_FALSE(driver.Queue(answer));

    driver.Clear();
    EXPECT_EQ(driver.QueuedBytes(), 0u);
    EXPECT_TRUE(driver.Queue(answer));
}

TEST(AnswerQueueBytes, AnAnswerLargerThanTheBoundIsRefusedOnAnEmptyQueue) {
    AnsweringDriver driver;
    QString error;
    EXPECT_FALSE(driver.Queue(FileAnswer(AnsweringDriver::kMaxQueuedBytes / 2), &error));
    EXPECT_NE(error.toStdString().find("16 MiB"), std::string::npos) << error.toStdString();
    EXPECT_TRUE(driver.Empty());
    EXPECT_EQ(driver.QueuedBytes(), 0u);
    EXPECT_TRUE(driver.Queue("cancel"));
}

TEST(AnswerQueueBytes, CountEveryStepNotOnlyItsText) {
    // Dialog answers of many one-character steps are short texts but many objects: the bound
    // stops them long before the count does.
    QString steps = "dialog";
    for (int i = 0; i < vcl::kMaxSteps; ++i) steps += "\na=b";
    AnsweringDriver driver;
    int queued = 0;
    while (queued < 50 && driver.Queue(steps)) ++queued;
    EXPECT_LT(queued, 50);
    EXPECT_GT(queued, 0);
    EXPECT_LE(driver.QueuedBytes(), AnsweringDriver::kMaxQueuedBytes);
    // What one such answer is counted at covers at least its steps' objects.
    EXPECT_GE(driver.QueuedBytes() / static_cast<std::size_t>(queued),
              static_cast<std::size_t>(vcl::kMaxSteps) * sizeof(vcl::Step));
}

}  // namespace
