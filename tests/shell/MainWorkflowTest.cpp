// The main window's workflow: choosing a workbook, picking and converting a worksheet,
// going back, and what every failure leaves behind.

#include "InfoBar.h"
#include "KxUtils.h"
#include "MainHarness.h"
#include "ProgWheel.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>

#include <algorithm>

using namespace vellorin;

namespace {

// Drives the main window through a MainHarness, from the first view to each kind of failure. Each
// test builds its own harness, writes workbook files into the harness folder, chooses or drops
// them, clicks and presses keys. It then checks the page the PP1 stack shows, the worksheet rows
// and selection, the process button, the progress wheel and the recorded messages. Data-driven
// slots pair a _data function with the test of the same name, and QFETCH pulls one row per run.
// Converted code is checked against MainHarness::EngineCode for the same workbook and worksheet
// index, decoded from UTF-8 by Decoded. Drop sends drag events directly, and VisibilityLog records
// when a widget is shown and hidden.
QString Decoded(const QByteArray& utf8) {
    return QString::fromUtf8(utf8);
}

// Sends a drag of `urls` to `target` and drops it when the drag is accepted.
bool Drop(QWidget* target, const QList<QUrl>& urls) {
    // The mime data lives on the stack and outlives both events, because sendEvent delivers each
    // event synchronously before it returns.
    QMimeData data;
    data.setUrls(urls);
    // Both events use the centre of the target in its own coordinates, so the same point is
    // offered and dropped on.
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A refused drag-enter means the widget will not take the drop, so no drop event is sent and
    // the caller sees false.
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return true;
}

// Records when a widget is shown and hidden, and where.
class VisibilityLog : public QObject {
public:
    // The log filters the watched widget's events from construction on; tests declare it after the
    // harness, so it is destroyed first.
    explicit VisibilityLog(QWidget* watched) { watched->installEventFilter(this); }
    // Each entry reads like "show 239,232": the event kind, then x and y in the parent's
    // coordinates.
    QStringList Entries;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The cast holds because the filter is only ever installed on a QWidget.
        const auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
            Entries << QStringLiteral("%1 %2,%3")
                           .arg(event->type() == QEvent::Show ? "show" : "hide")
                           .arg(widget->x())
                           .arg(widget->y());
        }
        // Returning false lets every event go on to the widget, so logging never changes how it
        // behaves.
        return false;
    }
};

} // namespace

class MainWorkflowTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a control's object name, its class, its page and its geometry at the default
    // size. Page -1 means the control sits directly on the central widget rather than inside a PP1
    // page.
    void StartsWithTheDesignedControls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("page");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("PP1") << "PP1"
                             << "QStackedWidget" << -1 << QRect(0, 0, 500, 485);
        QTest::newRow("Label1") << "Label1"
                                << "QLabel" << 0 << QRect(20, 24, 71, 20);
        QTest::newRow("fldFileName") << "fldFileName"
                                     << "QLineEdit" << 0 << QRect(100, 23, 359, 22);
        QTest::newRow("btnGetFile") << "btnGetFile"
                                    << "QPushButton" << 0 << QRect(458, 23, 22, 22);
        QTest::newRow("lbWorksheets") << "lbWorksheets"
                                      << "QTreeWidget" << 0 << QRect(20, 57, 460, 372);
        QTest::newRow("btnProcess") << "btnProcess"
                                    << "QPushButton" << 0 << QRect(341, 441, 139, 22);
        QTest::newRow("ProgWheel") << "ProgWheel"
                                   << "vellorin::ProgWheel" << 0 << QRect(20, 441, 22, 22);
        QTest::newRow("Label2") << "Label2"
                                << "QLabel" << 1 << QRect(20, 14, 100, 20);
        QTest::newRow("txtSource") << "txtSource"
                                   << "vellorin::CodeView" << 1 << QRect(17, 45, 463, 397);
        QTest::newRow("btnBack") << "btnBack"
                                 << "QPushButton" << 1 << QRect(17, 454, 60, 22);
        QTest::newRow("btnCopy") << "btnCopy"
                                 << "QPushButton" << 1 << QRect(303, 454, 62, 22);
        QTest::newRow("btnSave") << "btnSave"
                                 << "QPushButton" << 1 << QRect(377, 454, 103, 22);
        // The status bar takes the bottom 16 pixels: y 484 plus height 16 reaches the 500 of the
        // central widget.
        QTest::newRow("IBar") << "IBar"
                              << "vellorin::InfoBar" << -1 << QRect(0, 484, 500, 16);
    }
    void StartsWithTheDesignedControls() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(int, page);
        QFETCH(QRect, rect);
        MainHarness h;
        auto* control = h.Window().findChild<QWidget*>(name);
        QVERIFY(control);
        // className gives the namespace-qualified name, which is why the data says
        // vellorin::ProgWheel and not ProgWheel.
        QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
        QCOMPARE(control->geometry(), rect);
        if (page >= 0) {
            // For pages 0 and 1 the parent must be the stack's page widget, so a control placed on
            // the wrong page fails here even when its geometry is right.
            QCOMPARE(control->parentWidget(), h.PP1()->widget(page));
        } else {
            QCOMPARE(control->parentWidget(), h.Window().centralWidget());
        }
    }

    void StartState() {
        MainHarness h;
        QCOMPARE(h.Window().windowTitle(), QStringLiteral("Vellorin"));
        // The central widget has the designed 500 by 500 size; the frame and menu bar are not
        // counted.
        QCOMPARE(h.Window().centralWidget()->size(), QSize(500, 500));
        QCOMPARE(h.PP1()->currentIndex(), 0);
        QCOMPARE(h.Rows(), QStringList());
        QCOMPARE(h.lbWorksheets()->headerItem()->text(0), QStringLiteral("Worksheets"));
        QVERIFY(!h.lbWorksheets()->isHeaderHidden());
        QVERIFY(!h.Button("btnProcess")->isEnabled());
        QVERIFY(!h.ProgWheel()->isVisible());
        QVERIFY(h.fldFileName()->isReadOnly());
        QCOMPARE(h.fldFileName()->text(), QString());
        QCOMPARE(h.Button("btnProcess")->text(), QStringLiteral("&Process Worksheet"));
        QCOMPARE(h.Button("btnSave")->text(), QStringLiteral("&Save as Text"));
        // A button without an icon gives a null pixmap, so a 16 by 16 result shows that the file
        // button carries an icon despite having no text.
        QCOMPARE(h.Button("btnGetFile")->icon().pixmap(16, 16).size(), QSize(16, 16));
        QCOMPARE(h.Button("btnGetFile")->text(), QString());
        QCOMPARE(h.IBar()->PanelText,
                 (QStringList{"Tambrin", "Version 2.3.0", "by the Vellorin team"}));
        // One orientation letter per panel, in the same order as the three panel texts.
        QCOMPARE(h.IBar()->POrient(), (QStringList{"L", "C", "R"}));
        QCOMPARE(h.txtSource()->font().family(), QStringLiteral("Courier New"));
        QCOMPARE(h.txtSource()->font().pointSize(), 12);
        // Blue ink on a pale yellow base; the highlight check further down relies on exactly these
        // two colours.
        QCOMPARE(h.txtSource()->palette().color(QPalette::Text), QColor(0, 0, 255));
        QCOMPARE(h.txtSource()->palette().color(QPalette::Base), QColor(255, 255, 210));
        QVERIFY(!h.Window().windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    }

    // Rows give the geometry after the central widget grows from 500 by 500 to 600 by 560.
    // Stretching controls gain 100 in width or 60 in height, for example fldFileName goes from 359
    // to 459 wide. Controls anchored right or bottom move by the same amounts, for example
    // btnGetFile goes from x 458 to 558 and btnProcess from (341,441) to (441,501).
    void ResizingKeepsTheAnchoredDistances_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("rect");
        // The window grows by 100 by 60.
        QTest::newRow("field stretches") << "fldFileName" << QRect(100, 23, 459, 22);
        QTest::newRow("file button follows the right") << "btnGetFile" << QRect(558, 23, 22, 22);
        QTest::newRow("list stretches") << "lbWorksheets" << QRect(20, 57, 560, 432);
        QTest::newRow("process follows the corner") << "btnProcess" << QRect(441, 501, 139, 22);
        QTest::newRow("wheel follows the bottom") << "ProgWheel" << QRect(20, 501, 22, 22);
        QTest::newRow("label stays") << "Label2" << QRect(20, 14, 100, 20);
        QTest::newRow("code stretches") << "txtSource" << QRect(17, 45, 563, 457);
        QTest::newRow("back follows the bottom") << "btnBack" << QRect(17, 514, 60, 22);
        QTest::newRow("save follows the corner") << "btnSave" << QRect(477, 514, 103, 22);
        // The status bar moves down by 60 to y 544 and widens from 500 to 600.
        QTest::newRow("status bar docks") << "IBar" << QRect(0, 544, 600, 16);
    }
    void ResizingKeepsTheAnchoredDistances() {
        QFETCH(QString, name);
        QFETCH(QRect, rect);
        MainHarness h;
        // Growing the window by (100,60) must give the central widget exactly 600 by 560, which is
        // checked below.
        h.Window().resize(h.Window().size() + QSize(100, 60));
        // A hidden page lays its controls out when it is shown.
        auto* control = h.Window().findChild<QWidget*>(name);
        // indexOf gives -1 for the central widget and 0 for the first page, so only controls on
        // the second page switch the stack.
        if (h.PP1()->indexOf(control->parentWidget()) == 1) {
            h.PP1()->setCurrentIndex(1);
        }
        QCOMPARE(h.Window().centralWidget()->size(), QSize(600, 560));
        QCOMPARE(control->geometry(), rect);
    }

    void ChoosingAWorkbookListsItsWorksheets() {
        MainHarness h;
        h.ChooseFile(h.WriteFile(QStringLiteral("Book.xml"), TwoSheetWorkbook));
        // The request records the settings of the last file dialog; it must exist and be an open
        // dialog, not a save dialog.
        const auto request = KxUtils::LastFileDialogRequest();
        QVERIFY(request && !request->Save);
        QCOMPARE(request->Title, QStringLiteral("Open Excel Spreadsheet"));
        QCOMPARE(request->Prompt, QStringLiteral("Open File Name"));
        QCOMPARE(request->Filter,
                 QStringLiteral("Excel workbooks (*.xlsx *.xlsm *.xltx *.xltm *.xml *.xls *.xlsb);;"
                                "All files (*)"));
        QCOMPARE(request->StartFolder, QString());

        // The field shows only the file name, the tooltip carries the full path in native
        // separators, and the title puts the name before an em dash and the program name.
        QCOMPARE(h.fldFileName()->text(), QStringLiteral("Book.xml"));
        QCOMPARE(h.fldFileName()->toolTip(), QDir::toNativeSeparators(h.Path("Book.xml")));
        QCOMPARE(h.Window().windowTitle(), QStringLiteral("Book.xml \u2014 Vellorin"));
        QCOMPARE(h.Rows(), (QStringList{"First", "Second"}));
        // The first worksheet is selected, so Return converts at once.
        QCOMPARE(h.SelectedRow(), 0);
        QVERIFY(h.Button("btnProcess")->isEnabled());
        QVERIFY(!h.ProgWheel()->isVisible());
        QCOMPARE(h.PP1()->currentIndex(), 0);
        // Sheets holds one std::string per worksheet, two here. RawStyles must keep the s21 style
        // id, and the first worksheet's stored text must contain no line feed.
        QCOMPARE(h.Window().Sheets().size(), 2u);
        QVERIFY(h.Window().RawStyles().find("ss:ID=\"s21\"") != std::string::npos);
        QVERIFY(h.Window().Sheets().at(0).find('\n') == std::string::npos);
        QVERIFY(h.Messages().empty());
    }

    void TheWheelShowsOnlyWhileReadingOrConverting() {
        MainHarness h;
        VisibilityLog log(h.ProgWheel());
        h.ChooseFile(h.WriteFile(QStringLiteral("Book.xml"), TwoSheetWorkbook));
        // Centred over the list while the workbook is read, then left there.
        QCOMPARE(log.Entries, (QStringList{"show 239,232", "hide 239,232"}));
        h.ClickRow(0);
        h.Press("btnProcess");
        // The conversion adds exactly one more show and hide pair, at the same place, since the
        // list did not move.
        QCOMPARE(log.Entries.size(), 4);
        QCOMPARE(log.Entries.mid(2), (QStringList{"show 239,232", "hide 239,232"}));
        // Being hidden is not enough: the wheel must also have stopped spinning.
        QVERIFY(!h.ProgWheel()->IsSpinning());
    }

    void ReadingAndConvertingShowTheirPercentages() {
        // A workbook of some megabytes, so that both the reading and the conversion are told
        // in steps.
        QByteArray rows;
        // 50000 rows of two cells with CRLF line ends give a workbook of several megabytes, large
        // enough for progress to be reported in steps.
        for (int row = 1; row <= 50000; ++row) {
            rows += "   <Row>\r\n    <Cell><Data ss:Type=\"String\">row " +
                    QByteArray::number(row) +
                    " of a long ledger</Data></Cell>\r\n"
                    "    <Cell><Data ss:Type=\"Number\">" +
                    QByteArray::number(row) + "</Data></Cell>\r\n   </Row>\r\n";
        }
        const QByteArray workbook = "<?xml version=\"1.0\"?>\r\n<Workbook>\r\n <Styles>\r\n"
                                    "  <Style ss:ID=\"Default\"/>\r\n </Styles>\r\n"
                                    " <Worksheet ss:Name=\"Ledger\">\r\n  <Table>\r\n" +
                                    rows + "  </Table>\r\n </Worksheet>\r\n</Workbook>\r\n";
        MainHarness h;
        QStringList shown;
        QObject::connect(&h.Window(), &Main::ProgressShown,
                         [&shown](const QString& text) { shown << text; });
        // Every text is a stage, with its whole percent where the work tells it; the loading
        // of the code shows on the workbook page too, for when the user goes back.
        const QRegularExpression form(
            QStringLiteral("^(Reading|Converting|Loading code)( (\\d+)%)?$"));
        // The lambda collects, in order, the numbers of the texts whose stage matches and that
        // carry a percent. A bare "Reading" matches the form but has no group 3, so it is skipped.
        const auto percents = [&shown, &form](const QString& stage) {
            QList<int> found;
            for (const QString& text : shown) {
                const QRegularExpressionMatch match = form.match(text);
                if (match.captured(1) == stage && match.hasCaptured(3)) {
                    found << match.captured(3).toInt();
                }
            }
            return found;
        };

        h.ChooseFile(h.WriteFile(QStringLiteral("Ledger.xml"), workbook));
        QCOMPARE(h.Rows(), QStringList{"Ledger"});
        // The first text is the bare stage, and the last is empty, which clears the display once
        // reading ends.
        QCOMPARE(shown.first(), QStringLiteral("Reading"));
        QCOMPARE(shown.last(), QString());
        const QList<int> reading = percents(QStringLiteral("Reading"));
        // On failure the message lists every shown text, joined by bars.
        QVERIFY2(!reading.isEmpty(), qPrintable(shown.join(QLatin1Char('|'))));
        // One percentage from the first slice of the file read (a megabyte of six, told
        // long before the normalising starts) to the last worksheet cut out.
        QVERIFY(std::is_sorted(reading.begin(), reading.end()));
        QVERIFY2(reading.first() < 10 && reading.last() == 100,
                 qPrintable(shown.join(QLatin1Char('|'))));

        shown.clear();
        h.ClickRow(0);
        h.Press("btnProcess");
        QCOMPARE(h.PP1()->currentIndex(), 1);
        // During the conversion every text must be empty or fit the form, so no other wording may
        // appear.
        for (const QString& text : shown) {
            QVERIFY2(text.isEmpty() || form.match(text).hasMatch(), qPrintable(text));
        }
        const QList<int> converting = percents(QStringLiteral("Converting"));
        // At least two converting percentages show that the conversion reported its progress in
        // steps. Unlike reading, the last one need not reach 100.
        QVERIFY2(converting.size() >= 2, qPrintable(shown.join(QLatin1Char('|'))));
        QVERIFY(std::is_sorted(converting.begin(), converting.end()));
        QVERIFY(converting.last() <= 100);
    }

    void CancellingTheOpenDialogChangesNothing() {
        MainHarness h;
        h.ChooseFile(h.WriteFile(QStringLiteral("Book.xml"), TwoSheetWorkbook));
        h.ClickRow(1);
        // An empty string answers the dialog with no file. The request check shows that a dialog
        // was still shown, yet the name, rows and the selection of row 1 all stay.
        h.ChooseFile(QString());
        QVERIFY(KxUtils::LastFileDialogRequest().has_value());
        QCOMPARE(h.fldFileName()->text(), QStringLiteral("Book.xml"));
        QCOMPARE(h.Rows(), (QStringList{"First", "Second"}));
        QCOMPARE(h.SelectedRow(), 1);
        QVERIFY(h.Button("btnProcess")->isEnabled());
        QVERIFY(!h.ProgWheel()->isVisible());
    }

    // The process button follows the selection however it is made, and a keyboard user
    // converts with Return or Enter and lands in the code.
    void ProcessFollowsTheSelectionAndEnterConverts() {
        MainHarness h;
        h.ChooseFile(h.WriteFile(QStringLiteral("Book.xml"), TwoSheetWorkbook));
        // After a workbook opens, the keyboard focus goes to the worksheet list, so the arrow keys
        // and Return act on it.
        QCOMPARE(QApplication::focusWidget(), h.lbWorksheets());
        QCOMPARE(h.SelectedRow(), 0);
        QVERIFY(h.Button("btnProcess")->isEnabled());
        // Down moves the current item to row 1, and the selection moves with it.
        QTest::keyClick(h.lbWorksheets(), Qt::Key_Down);
        QCOMPARE(h.SelectedRow(), 1);
        QVERIFY(h.Button("btnProcess")->isEnabled());
        // Ctrl+click on the selected row takes the selection away.
        const QRect second = h.lbWorksheets()->visualItemRect(h.lbWorksheets()->topLevelItem(1));
        // visualItemRect returns viewport coordinates, so the click is sent to the viewport and
        // not to the tree widget itself.
        QTest::mouseClick(h.lbWorksheets()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          second.center());
        QCOMPARE(h.SelectedRow(), -1);
        QVERIFY(!h.Button("btnProcess")->isEnabled());
        // Enter with no row selected does nothing.
        QTest::keyClick(h.lbWorksheets(), Qt::Key_Return);
        QCOMPARE(h.PP1()->currentIndex(), 0);

        // Both keys are tried in turn. Each pass clicks row 1 again on the list that the previous
        // pass returned to with Alt+Left.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            h.ClickRow(1);
            QTest::keyClick(h.lbWorksheets(), key);
            h.WaitIdle();
            QCOMPARE(h.PP1()->currentIndex(), 1);
            QCOMPARE(QApplication::focusWidget(), h.txtSource());
            // The code area's bytes must equal the harness's reference conversion of worksheet 1
            // of the same workbook.
            QCOMPARE(h.Window().SourceBytes(), MainHarness::EngineCode(TwoSheetWorkbook, 1));
            // Alt+Left goes back to the list, which keeps its selection.
            QTest::keyClick(h.txtSource(), Qt::Key_Left, Qt::AltModifier);
            QCOMPARE(h.PP1()->currentIndex(), 0);
            QCOMPARE(h.SelectedRow(), 1);
        }
    }

    void DoubleClickOnARowConverts() {
        MainHarness h;
        h.ChooseFile(h.WriteFile(QStringLiteral("Book.xml"), TwoSheetWorkbook));
        h.DoubleClickRow(0);
        QCOMPARE(h.PP1()->currentIndex(), 1);
        // The text area holds the UTF-8 decoding of the engine's bytes, and non-ASCII text from
        // the worksheet must come through intact.
        QCOMPARE(h.txtSource()->toPlainText(),
                 Decoded(MainHarness::EngineCode(TwoSheetWorkbook, 0)));
        QVERIFY(h.txtSource()->toPlainText().contains(QStringLiteral("Größe €")));
        QVERIFY(!h.ProgWheel()->isVisible());
    }

    void ProcessShowsTheCodeAndBackKeepsTheSelection() {
        MainHarness h;
        h.ShowCode(1);
        const QString second = Decoded(MainHarness::EngineCode(TwoSheetWorkbook, 1));
        QCOMPARE(h.PP1()->currentIndex(), 1);
        QCOMPARE(h.txtSource()->toPlainText(), second);
        QVERIFY(!h.ProgWheel()->isVisible());

        // The typed text marks the code area as edited, which makes the next Process ask before
        // replacing it.
        QTest::keyClicks(h.txtSource(), QStringLiteral("my edit"));
        h.Press("btnBack");
        QCOMPARE(h.PP1()->currentIndex(), 0);
        QCOMPARE(h.SelectedRow(), 1);
        QVERIFY(h.Button("btnProcess")->isEnabled());
        QVERIFY(h.txtSource()->toPlainText().contains(QStringLiteral("my edit")));

        // Converting again asks first; cancelling keeps the edits where they are.
        h.Press("btnProcess");
        // SetNextAnswer is only called further down, so this first question gets MsgBox's answer
        // without it. The page and the edits stay as they were.
        QCOMPARE(h.Messages().size(), 1u);
        QCOMPARE(h.PP1()->currentIndex(), 0);
        QVERIFY(h.txtSource()->toPlainText().contains(QStringLiteral("my edit")));
        // Discarding them lets the conversion replace the text area.
        MsgBox::SetNextAnswer(MsgBox::Answer::Discard);
        h.Press("btnProcess");
        QCOMPARE(h.PP1()->currentIndex(), 1);
        QCOMPARE(h.txtSource()->toPlainText(), second);
        QCOMPARE(h.Messages().size(), 1u);
    }

    void NewCodeOpensAtLineOneWithNothingSelected() {
        MainHarness h;
        // 600 single-number rows give more than 600 lines of code, enough for the code area to
        // scroll.
        QByteArray rows;
        for (int row = 0; row < 600; ++row) {
            rows += "<Row><Cell><Data ss:Type=\"Number\">" + QByteArray::number(row) +
                    "</Data></Cell></Row>";
        }
        h.ChooseFile(h.WriteFile(QStringLiteral("Rows.xml"),
                                 "<Workbook><Styles><Style ss:ID=\"Default\"/></Styles>"
                                 "<Worksheet ss:Name=\"Rows\"><Table>" +
                                     rows + "</Table></Worksheet></Workbook>"));
        h.ClickRow(0);
        h.Press("btnProcess");
        QPlainTextEdit* code = h.txtSource();
        QVERIFY(code->document()->lineCount() > 600);
        // Scrolling to the bottom and selecting the last line leaves a scroll offset, a cursor
        // position and a selection that all differ from a fresh view.
        code->verticalScrollBar()->setValue(code->verticalScrollBar()->maximum());
        code->moveCursor(QTextCursor::End);
        code->moveCursor(QTextCursor::Up, QTextCursor::KeepAnchor);
        QVERIFY(code->verticalScrollBar()->value() > 0);

        h.Press("btnBack");
        // Moving the cursor and selecting does not change the text, so unlike an edit no question
        // is asked, and this Process converts at once.
        h.Press("btnProcess");
        QCOMPARE(h.PP1()->currentIndex(), 1);
        QCOMPARE(code->verticalScrollBar()->value(), 0);
        QCOMPARE(code->horizontalScrollBar()->value(), 0);
        QCOMPARE(code->textCursor().position(), 0);
        QVERIFY(!code->textCursor().hasSelection());
    }

    void TheSelectionIsHiddenWhileTheCodeAreaLacksTheFocus() {
        MainHarness h;
        h.ShowCode(0);
        QPlainTextEdit* code = h.txtSource();
        code->setFocus();
        code->selectAll();
        // The lambda grabs the viewport and reports whether any pixel is neither base nor ink and
        // has little blue, which only a selection colour would give.
        const auto highlighted = [code] {
            const QImage shot = code->viewport()->grab().toImage();
            const QRgb base = QColor(255, 255, 210).rgb();
            const QRgb ink = QColor(0, 0, 255).rgb();
            for (int y = 0; y < shot.height(); ++y) {
                for (int x = 0; x < shot.width(); ++x) {
                    // OR-ing in 0xff000000 forces full alpha, so the pixel compares equal to the
                    // opaque rgb() values.
                    const QRgb pixel = shot.pixel(x, y) | 0xff000000;
                    // Antialiased text blends ink over base, and any such blend keeps blue between
                    // 210 and 255, so only a colour with blue below 200 counts as highlight.
                    if (pixel != base && pixel != ink && qBlue(pixel) < 200) {
                        return true;
                    }
                }
            }
            return false;
        };
        QVERIFY(highlighted());
        // Moving the focus to the back button must hide the highlight, while the selection itself
        // is kept, as the next check shows.
        h.Button("btnBack")->setFocus();
        QVERIFY(!highlighted());
        QVERIFY(code->textCursor().hasSelection());
    }

    void ANewWorkbookKeepsThePreviousCodeUntilTheNextConversion() {
        MainHarness h;
        h.ShowCode(0);
        h.Press("btnBack");
        h.ChooseFile(h.WriteFile(QStringLiteral("Other.xml"), TwoSheetWorkbook));
        QCOMPARE(h.fldFileName()->text(), QStringLiteral("Other.xml"));
        QCOMPARE(h.SelectedRow(), 0);
        QVERIFY(h.Button("btnProcess")->isEnabled());
        // The code area still holds worksheet 0's code from before the new workbook was chosen.
        QCOMPARE(h.txtSource()->toPlainText(),
                 Decoded(MainHarness::EngineCode(TwoSheetWorkbook, 0)));
    }

    void ProcessingWithoutASelectedRowDoesNothing() {
        MainHarness h;
        // A double-click in the still empty list, before any workbook is open, has no row to
        // convert.
        QTest::mouseDClick(h.lbWorksheets()->viewport(), Qt::LeftButton, {},
                           h.lbWorksheets()->viewport()->rect().center());
        h.ChooseFile(h.WriteFile(QStringLiteral("Book.xml"), TwoSheetWorkbook));
        h.lbWorksheets()->clearSelection();
        // Calling ProcessAction directly reaches the action even though the button is disabled.
        h.Window().ProcessAction();
        QCOMPARE(h.PP1()->currentIndex(), 0);
        QCOMPARE(h.txtSource()->toPlainText(), QString());
        QVERIFY(!h.ProgWheel()->isVisible());
        QVERIFY(h.Messages().empty());
    }

    // A file without worksheets, workbook or not, is reported by name, saying what it is,
    // and the window keeps what it showed.
    void AFileWithoutWorksheetsIsReported_data() {
        // said is appended to the full path in the expected message; for example, an empty file
        // gives the path followed by " is empty.".
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("said");
        QTest::newRow("workbook without worksheets")
            << QByteArray("<Workbook><Styles></Styles></Workbook>") << ": no worksheets found";
        QTest::newRow("not a workbook")
            << QByteArray("Dear diary,\nnothing happened.\n") << " is not an Excel workbook.";
        QTest::newRow("empty file") << QByteArray() << " is empty.";
    }
    void AFileWithoutWorksheetsIsReported() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, said);
        MainHarness h;
        // A good workbook with row 0 selected is loaded first, so the checks can show that the
        // failed open left all of it in place.
        h.ChooseFile(h.WriteFile(QStringLiteral("Book.xml"), TwoSheetWorkbook));
        h.ClickRow(0);
        const QString empty = h.WriteFile(QStringLiteral("Empty.xml"), bytes);
        h.ChooseFile(empty);
        const auto messages = h.Messages();
        QCOMPARE(messages.size(), 1u);
        QVERIFY(messages[0].Failure);
        QCOMPARE(messages[0].Text, empty + said);
        QCOMPARE(h.fldFileName()->text(), QStringLiteral("Book.xml"));
        QCOMPARE(h.Rows(), (QStringList{"First", "Second"}));
        QCOMPARE(h.SelectedRow(), 0);
        QVERIFY(h.Button("btnProcess")->isEnabled());
    }

    void AFileThatCannotBeReadLeavesTheWindowAsItWas_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("loadedBefore");
        QTest::newRow("missing") << "Missing.xml"
                                 << "No such file" << true;
        QTest::newRow("missing on a fresh window") << "Missing.xml"
                                                   << "No such file" << false;
        QTest::newRow("a folder") << "Folder.xml"
                                  << "directory" << true;
        QTest::newRow("unknown encoding") << "Strange.xml"
                                          << "encoding" << true;
        QTest::newRow("larger than the input limit") << "Huge.xml"
                                                     << "bytes allowed for an input" << true;
    }
    void AFileThatCannotBeReadLeavesTheWindowAsItWas() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QFETCH(bool, loadedBefore);
        MainHarness h;
        // A directory named like a workbook, for the "a folder" row.
        QDir(h.Path({})).mkdir(QStringLiteral("Folder.xml"));
        h.WriteFile(QStringLiteral("Strange.xml"),
                    "<?xml version=\"1.0\" encoding=\"x-no-such-charset\"?><Workbook/>");
        // A terabyte that takes no room on the disk: refused before a byte of it is read.
        QFile huge(h.WriteFile(QStringLiteral("Huge.xml"), "<Workbook>"));
        // 1 << 40 is 1,099,511,627,776 bytes, far above any input limit, so the size alone must
        // make the open fail.
        QVERIFY(huge.resize(qint64{1} << 40));
        // When loadedBefore is false, the same failure is checked on a window that never held a
        // workbook, where Sheets stays empty.
        if (loadedBefore) {
            h.ChooseFile(h.WriteFile(QStringLiteral("Book.xml"), TwoSheetWorkbook));
            h.ClickRow(1);
        }
        // The state before the failed open, to compare with the state after it.
        const QString before = h.fldFileName()->text();
        const QStringList rows = h.Rows();
        const int selected = h.SelectedRow();
        const bool processEnabled = h.Button("btnProcess")->isEnabled();

        h.ChooseFile(h.Path(name));
        const auto messages = h.Messages();
        QCOMPARE(messages.size(), 1u);
        QVERIFY(messages[0].Failure);
        // The message text names the full path, and the reason must contain the row's word in any
        // case, for example "No such file" for the missing file.
        QVERIFY2(messages[0].Text.contains(h.Path(name)), qPrintable(messages[0].Text));
        QVERIFY2(messages[0].Reason.contains(reason, Qt::CaseInsensitive),
                 qPrintable(messages[0].Reason));
        QVERIFY(!h.ProgWheel()->isVisible());
        QCOMPARE(h.fldFileName()->text(), before);
        QCOMPARE(h.Rows(), rows);
        QCOMPARE(h.SelectedRow(), selected);
        QCOMPARE(h.Button("btnProcess")->isEnabled(), processEnabled);
        QCOMPARE(h.Window().Sheets().size(), loadedBefore ? 2u : 0u);
        if (loadedBefore) {
            // The window is still usable: the kept worksheet converts.
            h.Press("btnProcess");
            QCOMPARE(h.txtSource()->toPlainText(),
                     Decoded(MainHarness::EngineCode(TwoSheetWorkbook, 1)));
        }
    }

    void DroppingAWorkbookOpensIt() {
        MainHarness h;
        // ShowCode leaves the window on the code page, the starting point for the drops.
        h.ShowCode(0);
        const QString other = h.WriteFile(QStringLiteral("Dropped.xml"), TwoSheetWorkbook);
        // Two files at once, or a URL that is not a local file, are refused at drag-enter, so Drop
        // returns false and the code page stays.
        QVERIFY(!Drop(&h.Window(), {QUrl::fromLocalFile(other), QUrl::fromLocalFile(other)}));
        QVERIFY(!Drop(&h.Window(), {QUrl(QStringLiteral("https://example.org/a.xml"))}));
        QCOMPARE(h.PP1()->currentIndex(), 1);

        // On the code area a dropped file opens as a workbook rather than pasting its name.
        const QString code = h.txtSource()->toPlainText();
        // On the viewport the drop is accepted. It opens the workbook and returns to page 0
        // without pasting into or changing the text.
        QVERIFY(Drop(h.txtSource()->viewport(), {QUrl::fromLocalFile(other)}));
        // processEvents runs anything the drop handler posted to the event loop before WaitIdle
        // and the checks.
        QCoreApplication::processEvents();
        h.WaitIdle();
        QCOMPARE(h.txtSource()->toPlainText(), code);
        QCOMPARE(h.PP1()->currentIndex(), 0);
        QCOMPARE(h.fldFileName()->text(), QStringLiteral("Dropped.xml"));
        QCOMPARE(h.Rows(), (QStringList{"First", "Second"}));
        QCOMPARE(h.SelectedRow(), 0);
        QVERIFY(h.Button("btnProcess")->isEnabled());

        // A missing file is still accepted at drag-enter. The failure comes only when the file is
        // read: one message, and the field keeps Dropped.xml.
        QVERIFY(Drop(&h.Window(), {QUrl::fromLocalFile(h.Path(QStringLiteral("Missing.xml")))}));
        QCoreApplication::processEvents();
        h.WaitIdle();
        QCOMPARE(h.Messages().size(), 1u);
        QCOMPARE(h.fldFileName()->text(), QStringLiteral("Dropped.xml"));
    }
};

// QTEST_MAIN supplies main, building the QApplication the widgets need and running each private
// slot.
QTEST_MAIN(MainWorkflowTest)
#include "MainWorkflowTest.moc"
