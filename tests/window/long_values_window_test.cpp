// Long movie values and file texts in the windows that show them: Var Debug edits a value its
// box takes whole and shows only the head of a longer one, read-only, still setting it whole;
// the item-info page gets a bounded address, the challenge options dialog a bounded
// description, and the exception display a readable text.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <functional>
#include <string>

#include "cheats/challenge_dialogs.h"
#include "cheats/core/challenge_file.h"
#include "cheats/description_memo.h"
#include "info/core/item_info.h"
#include "info/info_windows.h"
#include "info/item_browser.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialog_steps.h"
#include "platform/vcl/window_helpers.h"
#include "platform/win/text_excerpt.h"
#include "platform/win/win_paths.h"
#include "support/main_window_fixture.h"

namespace {

class LongValuesTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        form->FindItem("Debug1")->Action()->trigger();
        ASSERT_NE(Form15, nullptr);
        player->frame = 1;
    }

  public:
    void Get(const std::string& path) {
        Form15->LabeledEdit1->setText(QString::fromStdString(path));
        Form15->Button1->click();
    }
    // What Set writes to _root.copy.
    std::string SetCopy() {
        Form15->LabeledEdit1->setText("_root.copy");
        Form15->Button2->click();
        EXPECT_FALSE(player->writes.empty());
        return player->writes.empty() ? std::string() : player->writes.back().second;
    }
};

const std::string& Long() {
    static const std::string value = [] {
        std::string v;
        for (int i = 0; v.size() < 5000000; ++i) v += static_cast<char>('0' + i % 7);
        return v;
    }();
    return value;
}

TEST_F(LongValuesTest, VarDebugShowsTheHeadOfALongValueReadOnlyAndSetsItWhole) {
    player->variables["_root.long"] = Long();
    Get("_root.long");
    EXPECT_EQ(Form15->LabeledEdit2->text().toStdString(),
              win::Excerpt(Long(), TForm15::kMaxShownValueBytes));
    EXPECT_TRUE(Form15->LabeledEdit2->isReadOnly()) << "the head could be edited and written";
    // End and a key: the box takes no edit.
    Form15->LabeledEdit2->setFocus();
    QTest::keyClick(Form15->LabeledEdit2, Qt::Key_End);
    QTest::keyClicks(Form15->LabeledEdit2, "X");
    EXPECT_EQ(SetCopy(), Long());
    // Set again: the value is still held.
    EXPECT_EQ(SetCopy(), Long());
}

struct EditCase {
    const char* name;
    std::size_t bytes;  // of the value read
    const char* typed;  // after End
    // What Set writes, from the value read.
    std::string (*written)(const std::string& value);
};
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class VarDebugEdits : public LongValuesTest, public ::testing::WithParamInterface<EditCase> {};

// A value the box takes is edited whole: Set writes exactly what the user made of it.
TEST_P(VarDebugEdits, SetWritesTheEditedValueWhole) {
    const EditCase& c = GetParam();
    std::string value;
    for (int i = 0; value.size() < c.bytes; ++i) value += static_cast<char>('a' + i % 26);
    player->variables["_root.v"] = value;
    Get("_root.v");
    EXPECT_FALSE(Form15->LabeledEdit2->isReadOnly());
    Form15->LabeledEdit2->setFocus();
    QTest::keyClick(Form15->LabeledEdit2, Qt::Key_End);
    QTest::keyClicks(Form15->LabeledEdit2, c.typed);
    EXPECT_EQ(SetCopy(), c.written(value));
}

constexpr std::size_t kBox = TForm15::kMaxBoxChars;

INSTANTIATE_TEST_SUITE_P(
    Cases, VarDebugEdits,
    ::testing::Values(
        EditCase{"Short", 5, "X", [](const std::string& v) { return v + "X"; }},
        // Past the 32767 characters of a line edit's own limit.
        EditCase{"FortyThousandBytes", 40000, "X", [](const std::string& v) { return v + "X"; }},
        EditCase{"OneBelowTheBox", kBox - 1, "X", [](const std::string& v) { return v + "X"; }},
        // A full box takes no more: what it shows is what Set writes.
        EditCase{"AtTheBox", kBox, "X", [](const std::string& v) { return v; }}),
    [](const auto& info) { return std::string(info.param.name); });

struct ChangeCase {
    const char* name;
    std::function<void(LongValuesTest&)> change;
    std::string (*written)();
};
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class VarDebugBoxChanged : public LongValuesTest,
                           public ::testing::WithParamInterface<ChangeCase> {};

// Once the box no longer shows what Get read, Set writes what the box holds.
TEST_P(VarDebugBoxChanged, SetWritesTheBox) {
    player->variables["_root.long"] = Long();
    player->variables["_root.short"] = "short";
    Get("_root.long");
    GetParam().change(*this);
    EXPECT_EQ(SetCopy(), GetParam().written());
    // Only the held value keeps the box read-only.
    EXPECT_EQ(Form15->LabeledEdit2->isReadOnly(), GetParam().written() == Long());
}
INSTANTIATE_TEST_SUITE_P(
    Cases, VarDebugBoxChanged,
    ::testing::Values(ChangeCase{"SetByTheProgram",
                                 [](LongValuesTest&) { Form15->LabeledEdit2->setText("5"); },
                                 [] { return std::string("5"); }},
                      ChangeCase{"TypedOverIsRefused",
                                 [](LongValuesTest&) {
                                     Form15->LabeledEdit2->selectAll();
                                     QTest::keyClicks(Form15->LabeledEdit2, "77");
                                 },
                                 [] { return Long(); }},
                      ChangeCase{"ReadAgain", [](LongValuesTest& t) { t.Get("_root.short"); },
                                 [] { return std::string("short"); }},
                      ChangeCase{"ReadFailed", [](LongValuesTest& t) { t.Get("_root.missing"); },
                                 [] { return std::string("Error..."); }}),
    [](const auto& info) { return std::string(info.param.name); });

struct StepCase {
    const char* name;
    const char* box;
    std::size_t chars;
    bool taken;
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class VarDebugSteps : public LongValuesTest, public ::testing::WithParamInterface<StepCase> {};

// A step types into a box what it takes whole, and is refused past that with the limit; the
// box keeps what it had.
TEST_P(VarDebugSteps, ABoxTakesATextWholeOrRefusesIt) {
    const StepCase& c = GetParam();
    player->variables["_root.v"] = "kept";
    Get("_root.v");
    const QString text(static_cast<qsizetype>(c.chars), 't');
    QString error;
    const auto steps = vcl::ParseSteps(QString(c.box) + "=" + text, &error);
    ASSERT_TRUE(steps) << error.toStdString();
    const auto failed = vcl::RunSteps(*Form15, *steps);
    QLineEdit* box =
        std::string(c.box) == "LabeledEdit1" ? Form15->LabeledEdit1 : Form15->LabeledEdit2;
    if (c.taken) {
        EXPECT_FALSE(failed) << failed->left(200).toStdString();
        EXPECT_EQ(box->text(), text);
    } else {
        ASSERT_TRUE(failed);
        EXPECT_TRUE(failed->contains(QString("takes at most %1 characters").arg(kBox)))
            << failed->left(300).toStdString();
        EXPECT_EQ(box->text(), std::string(c.box) == "LabeledEdit1" ? "_root.v" : "kept");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VarDebugSteps,
    ::testing::Values(StepCase{"ValueAtTheBox", "LabeledEdit2", kBox, true},
                      StepCase{"ValuePastTheBox", "LabeledEdit2", kBox + 1, false},
                      StepCase{"PathAtTheBox", "LabeledEdit1", kBox, true},
                      StepCase{"PathPastTheBox", "LabeledEdit1", kBox + 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LongValuesTest, OwnedItemsPageGetsABoundedAddress) {
    player->variables["_root.colit"] = "0";
    player->variables["_root.cols"] = std::string(20u << 20, '+');
    form->FindItem("ShowI1")->Action()->trigger();
    std::string encoded;
    for (std::size_t i = 0; i < info::kMaxPageIdBytes; ++i) encoded += "%2B";
    EXPECT_EQ(form->WebBrowser1->LocationURL().toStdString(),
              info::PageUrl(win::ProgramFolder(), "InGameItemList.html", "items=" + encoded));
}

TEST_F(LongValuesTest, ChallengeDialogsShowABoundedDescription) {
    WriteFile("lines.tovk", "<challenge><challengename>n</challengename><description>" +
                                std::string(4000000, '\n') +
                                "</description><flags>0</flags></challenge>");
    driver.fileAnswers.push_back(QString::fromStdString(PathOf("lines.tovk")));
    int blocks = 0;
    QString text;
    auto look = [&](QDialog& d) {
        auto* dialog = dynamic_cast<TForm19*>(&d);
        EXPECT_NE(dialog, nullptr);
        if (!dialog) return int(vcl::mrCancel);
        blocks = dialog->Memo1->blockCount();
        text = dialog->Memo1->toPlainText();
        return int(vcl::mrOk);
    };
    driver.dialogHandlers.push_back(look);
    driver.dialogHandlers.push_back([](QDialog&) { return int(vcl::mrOk); });  // the notice
    form->OpenChallenge1->Click();
    EXPECT_EQ(blocks, static_cast<int>(DescriptionMemo::kMaxShownLines));
    EXPECT_TRUE(text.endsWith("... (4000000 bytes)")) << text.right(40).toStdString();

    blocks = 0;
    driver.dialogHandlers.push_back(look);
    form->ShowInfo1->Click();
    EXPECT_EQ(blocks, static_cast<int>(DescriptionMemo::kMaxShownLines));
    // The record keeps the whole description.
    ASSERT_TRUE(cheats::ActiveChallenge);
    EXPECT_EQ(cheats::ActiveChallenge->Description, std::string(4000000, '\n'));
}

// What a copy from the description memo takes: the selection, and past a long text's head the
// rest of the whole text, never the length it shows there.
struct CopyCase {
    const char* name;
    QString (*text)();
    int start, end;  // the selection; -1: to the end of what the memo shows
    QString (*copied)();
};
void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

QString LongLines() {
    QString text;
    for (int i = 0; i < 1500; ++i) text += "line " + QString::number(i) + "\n";
    return text;
}

class DescriptionCopy : public ::testing::TestWithParam<CopyCase> {};
TEST_P(DescriptionCopy, TakesTheWholeText) {
    DescriptionMemo memo;
    memo.ShowText(GetParam().text());
    QTextCursor cursor = memo.textCursor();
    cursor.setPosition(GetParam().start);
    const int shownEnd = static_cast<int>(memo.toPlainText().size());
    cursor.setPosition(GetParam().end < 0 ? shownEnd : GetParam().end, QTextCursor::KeepAnchor);
    memo.setTextCursor(cursor);
    memo.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), GetParam().copied());
    EXPECT_EQ(memo.Text(), GetParam().text());
}
INSTANTIATE_TEST_SUITE_P(
    Cases, DescriptionCopy,
    ::testing::Values(
        CopyCase{"ShortTextAsSelected", [] { return QString("one\ntwo"); }, 1, 6,
                 [] { return QString("ne\ntw"); }},
        CopyCase{"LongTextWhole", LongLines, 0, -1, LongLines},
        CopyCase{"WithinTheHead", LongLines, 0, 13, [] { return QString("line 0\nline 1"); }},
        CopyCase{"FromTheHeadIntoTheLength", LongLines, 7, -1, [] { return LongLines().mid(7); }},
        // Two units each: a cut never splits them.
        CopyCase{"LongLineOfEmoji",
                 [] { return QString::fromUtf8("\xF0\x9F\x98\x80").repeated(40000); }, 0, -1,
                 [] { return QString::fromUtf8("\xF0\x9F\x98\x80").repeated(40000); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DescriptionMemoHead, ALongTextShowsItsHeadReadOnlyAndAShortOneWholeAndEditable) {
    DescriptionMemo memo;
    memo.ShowText(LongLines());
    EXPECT_TRUE(memo.ShowsHead());
    EXPECT_TRUE(memo.isReadOnly());
    EXPECT_EQ(memo.blockCount(), static_cast<int>(DescriptionMemo::kMaxShownLines));
    EXPECT_TRUE(memo.toPlainText().endsWith(
        "line 998\nline 999... (" + QString::number(LongLines().toUtf8().size()) + " bytes)"))
        << memo.toPlainText().right(60).toStdString();
    memo.ShowText("short");
    EXPECT_FALSE(memo.ShowsHead());
    EXPECT_FALSE(memo.isReadOnly());
    EXPECT_EQ(memo.toPlainText(), "short");
    EXPECT_EQ(memo.Text(), "short");
}

struct ShownCase {
    const char* name;
    std::string (*text)();
    QString (*shown)();
    QString (*details)();  // empty: the box has none
};

std::string NumberedLines(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += (i > 1 ? "\nline " : "line ") + std::to_string(i);
    return text;
}
void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class ExceptionDisplayCut : public ::testing::TestWithParam<ShownCase> {
  protected:
    RecordingDriver driver;
};

TEST_P(ExceptionDisplayCut, ShowsAReadableText) {
    const std::string text = GetParam().text();
    vcl::Guarded([&] { throw std::runtime_error(text); });
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes[0].text, GetParam().shown());
    EXPECT_EQ(driver.boxes[0].details, GetParam().details());
}
// The long texts are made when a case runs, not when the cases are listed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExceptionDisplayCut,
    ::testing::Values(ShownCase{"ShortWhole", [] { return std::string("it failed"); },
                                [] { return QString("it failed."); }, [] { return QString(); }},
                      // Past the byte bound the details would say no more.
                      ShownCase{"LongCut", [] { return std::string(60u << 20, 'j'); },
                                [] {
                                    return QString(vcl::TApplication::kMaxExceptionBytes, 'j') +
                                           "... (62914560 bytes).";
                                },
                                [] { return QString(); }},
                      ShownCase{"ManyLinesCut", [] { return std::string(1000, '\n'); },
                                [] {
                                    return QString(vcl::TApplication::kMaxExceptionLines - 1,
                                                   '\n') +
                                           "... (1000 bytes).";
                                },
                                [] { return QString(1000, '\n') + "."; }},
                      // Every line of a 31-line error is kept behind the details button.
                      ShownCase{"LinesPastTheTwentiethInTheDetails",
                                [] { return NumberedLines(31); },
                                [] {
                                    return QString::fromStdString(NumberedLines(20)) + "... (" +
                                           QString::number(NumberedLines(31).size()) + " bytes).";
                                },
                                [] { return QString::fromStdString(NumberedLines(31)) + "."; }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
