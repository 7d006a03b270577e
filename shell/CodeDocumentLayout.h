#pragma once
// Lays out the code area's document quickly however long the code is.
//
// A text document costs several microseconds and a few hundred bytes for every block, and
// the text area walks all blocks whenever its width changes. Generated code runs to
// millions of lines, so the code area keeps many lines in one block, separated by line
// separators (U+2028): loading, resizing and memory then grow with the number of blocks,
// a small fraction of the number of lines. The text area counts the lines of a block it
// has not laid out yet as one; this layout tells it the real count, so its scroll bar
// spans every line from the start.

#include <QPlainTextDocumentLayout>
#include <QString>

class QTextDocument;

namespace vellorin {

class CodeDocumentLayout : public QPlainTextDocumentLayout {
    Q_OBJECT

public:
    static constexpr int LinesPerBlock = 64;

    explicit CodeDocumentLayout(QTextDocument* document);

    // The text to load into the document: every line end ("\n" or "\r\n") becomes a
    // line separator, except after every LinesPerBlock-th line, where it stays a block end.
    static QString GroupLines(QString text);
    // The document's text with every block end and line separator written as `lineEnd`.
    static QString PlainText(const QTextDocument* document, const QString& lineEnd);

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    void RestoreLineCounts();
};

} // namespace vellorin
