#include "cheats/description_memo.h"

#include <QMimeData>
#include <QTextCursor>
#include <algorithm>
#include <string>

#include "platform/win/text_excerpt.h"

void DescriptionMemo::ShowText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const std::string_view bytes(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    const std::string shown = win::Excerpt(bytes, kMaxShownBytes, kMaxShownLines);
    if (shown.size() == bytes.size()) {
        whole_ = QString();
        head_ = 0;
        setReadOnly(false);
        setPlainText(text);
        return;
    }
    // The excerpt is the text's head (whole characters) and the length it says.
    const std::string mark = "... (" + std::to_string(bytes.size()) + " bytes)";
    const QString head =
        QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size() - mark.size()));
    whole_ = text;
    head_ = head.size();
    setReadOnly(true);
    setPlainText(head + QString::fromStdString(mark));
}

QString DescriptionMemo::Text() const { return ShowsHead() ? whole_ : toPlainText(); }

QMimeData* DescriptionMemo::createMimeDataFromSelection() const {
    if (!ShowsHead()) return QPlainTextEdit::createMimeDataFromSelection();
    const QTextCursor cursor = textCursor();
    const qsizetype start = std::min<qsizetype>(cursor.selectionStart(), head_);
    const qsizetype end = cursor.selectionEnd() > head_ ? whole_.size() : cursor.selectionEnd();
    auto* data = new QMimeData;
    data->setText(whole_.mid(start, end - start));
    return data;
}
