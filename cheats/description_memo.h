#pragma once
// The challenge options dialog's description memo. The memo keeps a block of some hundred
// bytes for every line, so a long description (a file may hold megabytes of line breaks) is
// shown as its head, with the whole length at its end; the memo then keeps the whole text
// beside it, and what is copied or dragged from it, or read back, is taken from the whole
// text: a description copied from one challenge into another is saved whole.

#include <QPlainTextEdit>
#include <QString>
#include <cstddef>

class QMimeData;

class DescriptionMemo : public QPlainTextEdit {
  public:
    // What the memo shows of a description at most.
    static constexpr std::size_t kMaxShownBytes = 64u << 10;
    static constexpr std::size_t kMaxShownLines = 1000;

    using QPlainTextEdit::QPlainTextEdit;

    // Shows text (line breaks as LF): whole and editable within the bounds above; past them
    // its head, read-only, as the whole text stays behind it.
    void ShowText(const QString& text);
    // The whole text: what was given to ShowText while its head is shown, else what the memo
    // holds.
    QString Text() const;
    // Whether only the head of the text is shown.
    bool ShowsHead() const { return !whole_.isNull(); }

  protected:
    // A selection that reaches past the head takes the rest of the whole text with it.
    QMimeData* createMimeDataFromSelection() const override;

  private:
    QString whole_;  // null while the memo shows all there is
    qsizetype head_ = 0;
};
