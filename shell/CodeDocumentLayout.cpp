#include "CodeDocumentLayout.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace vellorin {

namespace {

int LinesIn(const QTextBlock& block) {
    return static_cast<int>(block.text().count(QChar::LineSeparator)) + 1;
}

bool LaidOut(const QTextBlock& block) {
    return block.layout() && block.layout()->lineCount() > 0;
}

} // namespace

CodeDocumentLayout::CodeDocumentLayout(QTextDocument* document)
    : QPlainTextDocumentLayout(document) {
    // A width change clears every block's layout and counts each block as one line
    // again, then asks for an update; the counts are put back before anything reads them.
    connect(this, &QAbstractTextDocumentLayout::update, this,
            &CodeDocumentLayout::RestoreLineCounts, Qt::DirectConnection);
}

QString CodeDocumentLayout::GroupLines(QString text) {
    QChar* data = text.data();
    const qsizetype size = text.size();
    qsizetype out = 0;
    int line = 0;
    for (qsizetype in = 0; in < size; ++in) {
        QChar c = data[in];
        if (c == u'\r' && in + 1 < size && data[in + 1] == u'\n') {
            continue;
        }
        if (c == u'\n' && ++line % LinesPerBlock != 0) {
            c = QChar::LineSeparator;
        }
        data[out++] = c;
    }
    text.truncate(out);
    return text;
}

QString CodeDocumentLayout::PlainText(const QTextDocument* document, const QString& lineEnd) {
    // The raw text keeps every character as typed (plain-text export would turn
    // no-break spaces into spaces); only the two kinds of line break need mapping.
    QString text = document->toRawText();
    if (lineEnd == QLatin1String("\n")) {
        std::replace_if(
            text.begin(), text.end(),
            [](QChar c) { return c == QChar::ParagraphSeparator || c == QChar::LineSeparator; },
            QChar(u'\n'));
        return text;
    }
    text.replace(QChar::ParagraphSeparator, lineEnd);
    text.replace(QChar::LineSeparator, lineEnd);
    return text;
}

void CodeDocumentLayout::documentChanged(int from, int charsRemoved, int charsAdded) {
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    // Each changed block remembers its line count in its user state.
    const QTextDocument* doc = document();
    const QTextBlock last = doc->findBlock(from + charsAdded);
    bool counted = false;
    for (QTextBlock block = doc->findBlock(from); block.isValid(); block = block.next()) {
        const int lines = LinesIn(block);
        block.setUserState(lines);
        if (lines > 1 && block.isVisible() && !LaidOut(block)) {
            block.setLineCount(lines);
            counted = true;
        }
        if (block == last) {
            break;
        }
    }
    if (counted) {
        emit documentSizeChanged(documentSize());
    }
}

void CodeDocumentLayout::RestoreLineCounts() {
    const QTextDocument* doc = document();
    // Only after a width change does every block count as one line.
    if (doc->lineCount() != doc->blockCount()) {
        return;
    }
    bool counted = false;
    for (QTextBlock block = doc->firstBlock(); block.isValid(); block = block.next()) {
        if (block.userState() > 1 && block.isVisible() && !LaidOut(block)) {
            block.setLineCount(block.userState());
            counted = true;
        }
    }
    if (counted) {
        emit documentSizeChanged(documentSize());
    }
}

} // namespace vellorin
