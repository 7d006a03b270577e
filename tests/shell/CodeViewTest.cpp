// The code area: colours of the generated language, colouring only what is shown, and find.

#include "CodeView.h"
#include "CodeColouring.h"
#include "CodeDocumentLayout.h"
#include "FindBar.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

using namespace vellorin;
using Token = CodeColouring::Token;

namespace {

// "kind:text" for every span, to compare against a readable table.
QStringList Spans(const QString& text) {
    QStringList out;
    for (const auto& span : CodeColouring::Scan(text)) {
        const char* kinds[] = {"k", "s", "c", "n"};
        out << QStringLiteral("%1:%2").arg(QLatin1String(kinds[static_cast<int>(span.Kind)]),
                                           text.mid(span.Start, span.Length));
    }
    return out;
}

void Load(CodeView& view, const QString& text) {
    view.document()->setPlainText(CodeDocumentLayout::GroupLines(text));
    view.document()->setModified(false);
}

} // namespace

class CodeViewTest : public QObject {
    Q_OBJECT

private slots:
    void ColoursTheGeneratedLanguage_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("spans");
        QTest::newRow("statement")
            << "dim xl As new xlWorkbook" << QStringList{"k:dim", "k:As", "k:new"};
        QTest::newRow("call with literals") << "xl.SetCellValue(1, 2, \"Größe: 5 m²\")"
                                            << QStringList{"n:1", "n:2", "s:\"Größe: 5 m²\""};
        QTest::newRow("doubled quote stays inside")
            << "x = \"say \"\"hi\"\"\" ' done" << QStringList{"s:\"say \"\"hi\"\"\"", "c:' done"};
        QTest::newRow("quote inside a comment")
            << "' it's \"fine\"" << QStringList{"c:' it's \"fine\""};
        QTest::newRow("comment ends at its line")
            << QStringLiteral("' Cells\u2028if fn = nil then exit sub")
            << QStringList{"c:' Cells", "k:if", "k:nil", "k:then", "k:exit", "k:sub"};
        QTest::newRow("open string ends at its line")
            << QStringLiteral("\"R4C1:\u2028true") << QStringList{"s:\"R4C1:", "k:true"};
        QTest::newRow("digits inside names stay plain")
            << "R123725C1 = -2.5" << QStringList{"n:-2.5"};
        QTest::newRow("keywords only whole") << "ifx subtotal endif" << QStringList{};
    }
    void ColoursTheGeneratedLanguage() {
        QFETCH(QString, text);
        QFETCH(QStringList, spans);
        QCOMPARE(Spans(text), spans);
    }

    void OnlyTheBlocksOnTheScreenAreColoured() {
        CodeView view;
        view.resize(400, 300);
        QStringList lines;
        for (int i = 0; i < 200000; ++i) {
            lines << QStringLiteral("xl.SetCellValue(%1, 1, \"text\") ' row").arg(i);
        }
        Load(view, lines.join(QLatin1Char('\n')));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.viewport()->repaint();
        const int shown = view.ColouredBlocks();
        QVERIFY(shown >= 1);
        QVERIFY2(shown <= 3, qPrintable(QString::number(shown)));
        QVERIFY(!view.document()->firstBlock().layout()->formats().isEmpty());
        QVERIFY(view.document()->lastBlock().layout()->formats().isEmpty());
        // Scrolling to the end colours the blocks found there, and no others.
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        view.viewport()->repaint();
        QVERIFY(view.ColouredBlocks() <= shown + 3);
        QVERIFY(!view.document()->lastBlock().layout()->formats().isEmpty());
        // Colouring is not an edit.
        QVERIFY(!view.document()->isModified());
        // Line numbers count lines, not blocks.
        QCOMPARE(view.FirstLineOf(view.document()->lastBlock()),
                 (view.document()->blockCount() - 1) * CodeDocumentLayout::LinesPerBlock + 1);
    }

    void WrappingBreaksBetweenWordsAndLeavesNothingOutOfReach() {
        CodeView view;
        view.resize(200, 300);
        Load(view, QStringLiteral("xl.SetCellFormula(4, 1, \"R4C1:R123725C1\") false false"));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.lineWrapMode(), QPlainTextEdit::NoWrap);
        view.SetWrapLongLines(true);
        view.viewport()->repaint();
        const QTextBlock block = view.document()->firstBlock();
        QVERIFY(block.layout()->lineCount() > 1);
        for (int i = 1; i < block.layout()->lineCount(); ++i) {
            const int start = block.layout()->lineAt(i).textStart();
            QVERIFY2(block.text().at(start - 1).isSpace(), qPrintable(block.text().mid(start)));
        }

        // A run with no break in it is cut all the same: with wrapping on there is no
        // horizontal scroll bar to reach its end.
        Load(view, QStringLiteral("xl.SetStyleBorders(false,false,false,false,false,false,false)"));
        view.viewport()->repaint();
        const QTextLayout* run = view.document()->firstBlock().layout();
        QVERIFY(run->lineCount() > 1);
        for (int i = 0; i < run->lineCount(); ++i) {
            QVERIFY(run->lineAt(i).naturalTextWidth() <= view.viewport()->width());
        }
    }

    void TheFindBarKeepsItsFieldReadableAndTheMatchInSight() {
        // The code area as the window makes it: a large fixed-pitch font, and a selection
        // that is hidden while the code lacks the focus.
        CodeView view;
        QFont code(QStringLiteral("Courier New"), 12);
        code.setStyleHint(QFont::TypeWriter);
        view.setFont(code);
        QPalette colours = view.palette();
        colours.setColor(QPalette::Inactive, QPalette::Highlight,
                         colours.color(QPalette::Inactive, QPalette::Base));
        view.setPalette(colours);
        view.resize(463, 397);
        FindBar bar(&view);
        Load(view, QStringLiteral("xl.SetCellValue(1, 1, 1)\nxl.SetCellValue(2, 1, 2)"));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        bar.Open();
        const QString term = QStringLiteral("SetCellValue");
        QTest::keyClicks(bar.Term(), term);
        QCOMPARE(view.textCursor().selectedText(), term);
        QTRY_VERIFY(bar.Term()->width() > bar.Term()->fontMetrics().horizontalAdvance(term));
        for (QCheckBox* box : {bar.MatchCase(), bar.HighlightAll()}) {
            QVERIFY2(box->width() >= box->sizeHint().width(), qPrintable(box->objectName()));
        }
        QVERIFY(bar.Term()->hasFocus());
        QVERIFY(view.palette().color(QPalette::Inactive, QPalette::Highlight) !=
                view.palette().color(QPalette::Inactive, QPalette::Base));

        bar.Close();
        QCOMPARE(view.palette().color(QPalette::Inactive, QPalette::Highlight),
                 view.palette().color(QPalette::Inactive, QPalette::Base));
    }

    void FindGoesBothWaysWrapsAndMatchesCase() {
        CodeView view;
        FindBar bar(&view);
        Load(view, QStringLiteral("Alpha one\nbeta ALPHA two\ngamma alpha three"));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const auto selected = [&view] {
            const QTextCursor c = view.textCursor();
            return QStringLiteral("%1:%2").arg(c.selectionStart()).arg(c.selectedText());
        };
        bar.Open();
        QTest::keyClicks(bar.Term(), QStringLiteral("alp"));
        QCOMPARE(selected(), QStringLiteral("0:Alp"));
        // Typing on extends the match in place.
        QTest::keyClicks(bar.Term(), QStringLiteral("ha"));
        QCOMPARE(selected(), QStringLiteral("0:Alpha"));
        bar.FindNext();
        QCOMPARE(selected(), QStringLiteral("15:ALPHA"));
        QTRY_COMPARE(bar.Status(), QStringLiteral("2 of 3"));
        bar.FindNext();
        QCOMPARE(selected(), QStringLiteral("31:alpha"));
        QTRY_COMPARE(bar.Status(), QStringLiteral("3 of 3"));
        bar.FindNext();
        QCOMPARE(selected(), QStringLiteral("0:Alpha"));
        QTRY_COMPARE(bar.Status(), QStringLiteral("Wrapped around: 1 of 3"));
        bar.FindPrevious();
        QCOMPARE(selected(), QStringLiteral("31:alpha"));
        bar.FindPrevious();
        QCOMPARE(selected(), QStringLiteral("15:ALPHA"));

        bar.MatchCase()->setChecked(true);
        bar.FindNext();
        QCOMPARE(selected(), QStringLiteral("31:alpha"));
        bar.FindNext();
        QCOMPARE(selected(), QStringLiteral("31:alpha"));
        QTRY_COMPARE(bar.Status(), QStringLiteral("Wrapped around: 1 of 1"));
        bar.Term()->setText(QStringLiteral("delta"));
        bar.FindNext();
        QCOMPARE(bar.Status(), QStringLiteral("Not found"));

        // Escape closes the bar and gives the focus back to the code.
        QTest::keyClick(bar.Term(), Qt::Key_Escape);
        QVERIFY(!bar.isVisible());
    }
};

QTEST_MAIN(CodeViewTest)
#include "CodeViewTest.moc"
