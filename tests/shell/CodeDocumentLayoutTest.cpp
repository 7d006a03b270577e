// The code area's document keeps many lines per block; what the user sees, scrolls and
// saves must still be line for line the generated text.

#include "CodeDocumentLayout.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

using vellorin::CodeDocumentLayout;

namespace {

QString Lines(int count, const QString& lineEnd) {
    QString text;
    for (int i = 0; i < count; ++i) {
        text += QStringLiteral("line %1").arg(i) + lineEnd;
    }
    return text;
}

// A code area as the window makes it, shown and filled with `text`.
struct Area {
    QPlainTextEdit Edit;
    explicit Area(const QString& text) {
        auto* document = new QTextDocument(&Edit);
        document->setDocumentLayout(new CodeDocumentLayout(document));
        Edit.setDocument(document);
        Edit.setLineWrapMode(QPlainTextEdit::WidgetWidth);
        Edit.resize(300, 200);
        Edit.show();
        if (!QTest::qWaitForWindowExposed(&Edit)) {
            qFatal("not exposed");
        }
        Edit.setPlainText(CodeDocumentLayout::GroupLines(text));
        QCoreApplication::processEvents();
    }
    QString BottomLine() {
        Edit.verticalScrollBar()->setValue(Edit.verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        QTextCursor at = Edit.cursorForPosition(QPoint(4, Edit.viewport()->height() - 4));
        at.select(QTextCursor::LineUnderCursor);
        return at.selectedText();
    }
};

} // namespace

class CodeDocumentLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void GroupsLinesIntoBlocks_data() {
        QTest::addColumn<QString>("lineEnd");
        QTest::newRow("LF") << "\n";
        QTest::newRow("CRLF") << "\r\n";
    }
    void GroupsLinesIntoBlocks() {
        QFETCH(QString, lineEnd);
        const QString grouped = CodeDocumentLayout::GroupLines(Lines(130, lineEnd));
        QCOMPARE(grouped.count(QChar(u'\n')), 2);
        QCOMPARE(grouped.count(QChar::LineSeparator), 128);
        QCOMPARE(grouped.count(QChar(u'\r')), 0);
        QCOMPARE(grouped.indexOf(QChar(u'\n')), grouped.indexOf(QStringLiteral("line 64")) - 1);
        // A carriage return on its own is text, not a line end.
        QCOMPARE(CodeDocumentLayout::GroupLines(QStringLiteral("a\rb\n")),
                 QStringLiteral("a\rb\u2028"));
    }

    void ShowsScrollsAndResizesLineForLine() {
        const QString text = Lines(1000, QStringLiteral("\n")).chopped(1);
        Area area(text);
        QCOMPARE(area.Edit.toPlainText(), text);
        QVERIFY(area.Edit.blockCount() < 20);
        // The scroll bar spans every line before the blocks are laid out...
        QCOMPARE(area.Edit.document()->lineCount(), 1000);
        QCOMPARE(area.BottomLine(), QStringLiteral("line 999"));
        // ...and still after a width change has thrown the layouts away.
        area.Edit.resize(340, 220);
        QCoreApplication::processEvents();
        QCOMPARE(area.Edit.document()->lineCount(), 1000);
        QCOMPARE(area.BottomLine(), QStringLiteral("line 999"));
    }

    void EditedTextComesBackWithItsLineEnds_data() {
        QTest::addColumn<QString>("lineEnd");
        QTest::newRow("LF") << "\n";
        QTest::newRow("CRLF") << "\r\n";
    }
    void EditedTextComesBackWithItsLineEnds() {
        QFETCH(QString, lineEnd);
        const QString text = Lines(200, lineEnd) + QStringLiteral("no\u00a0break");
        Area area(text);
        QTextCursor cursor(area.Edit.document());
        cursor.insertText(QStringLiteral("X"));
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock();
        cursor.insertText(QStringLiteral("Y"));
        QCOMPARE(CodeDocumentLayout::PlainText(area.Edit.document(), lineEnd),
                 QStringLiteral("X") + text + lineEnd + QStringLiteral("Y"));
    }
};

QTEST_MAIN(CodeDocumentLayoutTest)
#include "CodeDocumentLayoutTest.moc"
