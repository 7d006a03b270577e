// The window with a big worksheet: everything shown describes the code shown, nothing the
// user asks for while code loads is dropped, copying huge code does not hold the window,
// and the messages, names, focus and geometry around it tell the truth.

#include "CodeView.h"
#include "Common.h"
#include "FindBar.h"
#include "InfoBar.h"
#include "KxUtils.h"
#include "LossSummary.h"
#include "MainHarness.h"
#include "MenuBar1.h"
#include "ProgWheel.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace vellorin;

namespace {

// A worksheet big enough that its code takes a while to load, a bold style the report
// names, and a small second worksheet whose name holds a character reference.
QByteArray BigWorkbook(int rows = 150000) {
    QByteArray text = "<Workbook><Styles><Style ss:ID=\"s1\"><Font ss:Italic=\"1\"/></Style>"
                      "</Styles><Worksheet ss:Name=\"Ledger\"><Table>";
    for (int row = 0; row < rows; ++row) {
        text += "<Row><Cell ss:StyleID=\"s1\"><Data ss:Type=\"String\">value</Data></Cell>"
                "<Cell><Data ss:Type=\"Number\">12.5</Data></Cell></Row>";
    }
    return text + "</Table></Worksheet><Worksheet ss:Name=\"Notes &amp; Terms\"><Table><Row>"
                  "<Cell><Data ss:Type=\"String\">note</Data></Cell></Row></Table></Worksheet>"
                  "</Workbook>";
}

CodeView* Code(MainHarness& h) {
    return static_cast<CodeView*>(h.txtSource());
}

// Converts `row` of the listed workbook and returns once its code has started loading
// (false when it loaded at once).
bool StartLoading(MainHarness& h, int row) {
    h.ClickRow(row);
    QTest::mouseClick(h.Button("btnProcess"), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return h.PP1()->currentIndex() == 1 || !h.Window().Busy(); },
                         60000)) {
        return false;
    }
    return h.Window().Busy() && h.Button("btnStopLoading")->isVisible();
}

QString ProposedSaveName(MainHarness& h) {
    KxUtils::SetNextFileName({});
    QTest::mouseClick(h.Button("btnSave"), Qt::LeftButton);
    const auto request = KxUtils::LastFileDialogRequest();
    return request ? request->ProposedName : QString();
}

} // namespace

class MainBigWorkTest : public QObject {
    Q_OBJECT

private slots:
    void CancellingALoadPutsBackEverythingThatDescribesTheCode() {
        MainHarness h;
        h.ShowCode(0);
        auto* summary = h.Window().findChild<LossSummary*>();
        const QString title = h.Window().windowTitle();
        const QString summaryText = summary->Text();
        const QByteArray code = h.Window().SourceBytes();
        const QString saveName = ProposedSaveName(h);

        h.ChooseFile(h.WriteFile(QStringLiteral("Big.xml"), BigWorkbook()));
        QVERIFY(StartLoading(h, 0));
        QVERIFY(h.Window().windowTitle().contains(QStringLiteral("Ledger")));
        QTest::keyClick(h.txtSource(), Qt::Key_Escape);
        QVERIFY(!h.Window().Busy());

        QCOMPARE(h.Window().SourceBytes(), code);
        QCOMPARE(h.Window().windowTitle(), title);
        QCOMPARE(h.IBar()->GetPanelText(1), QStringLiteral("First"));
        QCOMPARE(summary->Text(), summaryText);
        QCOMPARE(ProposedSaveName(h), saveName);
    }

    void TheFindCountFollowsTheCodeShown() {
        MainHarness h;
        h.ShowCode(0);
        QTest::keyClick(h.txtSource(), Qt::Key_F, Qt::ControlModifier);
        auto* bar = h.Window().findChild<FindBar*>();
        QTest::keyClicks(bar->Term(), QStringLiteral("42"));
        QVERIFY(QTest::qWaitFor([&] { return bar->Status() == QStringLiteral("1 of 1"); }));

        QTest::mouseClick(h.Button("btnBack"), Qt::LeftButton);
        h.ClickRow(1);
        h.Press("btnProcess");
        // The second worksheet holds no 42: its count says so, not the first one's.
        QVERIFY(QTest::qWaitFor([&] { return bar->Status() == QStringLiteral("Not found"); }));
        QTest::keyClicks(bar->Term(), QStringLiteral("\b\b"));
        QTest::keyClicks(bar->Term(), QStringLiteral("two"));
        QVERIFY(QTest::qWaitFor([&] { return bar->Status() == QStringLiteral("1 of 1"); }));
    }

    void NothingAskedForWhileCodeLoadsIsDropped() {
        MainHarness h;
        const QString big = h.WriteFile(QStringLiteral("Big.xml"), BigWorkbook());
        h.ChooseFile(big);

        // Back, then Return on another worksheet: its code is shown.
        QVERIFY(StartLoading(h, 0));
        QTest::keyClick(h.txtSource(), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(h.PP1()->currentIndex(), 0);
        // The workbook page shows the work going on, with Cancel.
        QVERIFY(h.ProgWheel()->isVisible());
        QVERIFY(h.Button("btnCancel")->isVisible());
        h.lbWorksheets()->setCurrentItem(h.lbWorksheets()->topLevelItem(1));
        QTest::keyClick(h.lbWorksheets(), Qt::Key_Return);
        h.WaitIdle();
        QCOMPARE(h.PP1()->currentIndex(), 1);
        QVERIFY(h.txtSource()->toPlainText().contains(QStringLiteral("note")));
        QVERIFY(h.Window().windowTitle().contains(QStringLiteral("Notes & Terms")));

        // Ctrl+End while loading ends at the end of the whole code.
        QTest::keyClick(h.txtSource(), Qt::Key_Left, Qt::AltModifier);
        QVERIFY(StartLoading(h, 0));
        QTest::keyClick(h.txtSource(), Qt::Key_End, Qt::ControlModifier);
        h.WaitIdle();
        QVERIFY(h.txtSource()->textCursor().atEnd());
        QCOMPARE(h.txtSource()->textCursor().blockNumber(),
                 h.txtSource()->document()->blockCount() - 1);

        // A workbook handed over while code loads, or while a worksheet converts, opens.
        const QString small = h.WriteFile(QStringLiteral("Book.xml"), TwoSheetWorkbook);
        QTest::keyClick(h.txtSource(), Qt::Key_Left, Qt::AltModifier);
        QVERIFY(StartLoading(h, 0));
        h.Window().OpenWorkbook(small);
        h.WaitIdle();
        QCOMPARE(h.Rows(), (QStringList{"First", "Second"}));
        h.ChooseFile(big);
        h.ClickRow(0);
        QTest::mouseClick(h.Button("btnProcess"), Qt::LeftButton);
        QVERIFY(h.Window().Busy());
        h.Window().OpenWorkbook(small);
        h.WaitIdle();
        QCOMPARE(h.PP1()->currentIndex(), 0);
        QCOMPARE(h.Rows(), (QStringList{"First", "Second"}));
        QVERIFY(h.Messages().empty());

        // Ctrl+O during a conversion opens the chosen workbook.
        h.ChooseFile(big);
        h.ClickRow(0);
        QTest::mouseClick(h.Button("btnProcess"), Qt::LeftButton);
        QVERIFY(h.Window().Busy());
        KxUtils::SetNextFileName(small);
        QTest::keyClick(&h.Window(), Qt::Key_O, Qt::ControlModifier);
        h.WaitIdle();
        QCOMPARE(h.fldFileName()->text(), QStringLiteral("Book.xml"));
    }

    void CopyingHugeCodeDoesNotHoldTheWindow() {
        MainHarness h;
        h.ChooseFile(h.WriteFile(QStringLiteral("Big.xml"), BigWorkbook(300000)));
        h.ClickRow(0);
        h.Press("btnProcess");
        const QString code = h.Window().SourceText();
        QVERIFY(code.size() > 20'000'000);
        h.txtSource()->setFocus();
        // What the end of the load left to do (memory handed back, a first paint) is done.
        QTest::qWait(300);
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(h.txtSource(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(h.txtSource(), Qt::Key_C, Qt::ControlModifier);
        const qint64 keys = clock.restart();
        QTest::mouseClick(h.Button("btnCopy"), Qt::LeftButton);
        const qint64 button = clock.elapsed();
        QVERIFY2(keys < 500, qPrintable(QString::number(keys)));
        QVERIFY2(button < 500, qPrintable(QString::number(button)));
        QCOMPARE(QApplication::clipboard()->text(), code);
        QCOMPARE(QApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")),
                 h.Window().SourceBytes());
    }

    void TheGutterHasItsFinalWidthFromTheFirstScreen() {
        MainHarness h;
        h.ChooseFile(h.WriteFile(QStringLiteral("Big.xml"), BigWorkbook()));
        QVERIFY(StartLoading(h, 0));
        const int first = Code(h)->GutterWidth();
        h.WaitIdle();
        QCOMPARE(Code(h)->GutterWidth(), first);
    }

    // The list keeps a worksheet's name as the file stores it; the title, the status bar
    // and the proposed file name decode its references.
    void NamesTheWindowMakesDecodeReferences() {
        MainHarness h;
        h.ChooseFile(h.WriteFile(QStringLiteral("Refs.xml"), BigWorkbook(3)));
        QCOMPARE(h.Rows(), (QStringList{"Ledger", "Notes &amp; Terms"}));
        h.ClickRow(1);
        h.Press("btnProcess");
        QCOMPARE(h.Window().windowTitle(),
                 QStringLiteral("Refs.xml \u2014 Notes & Terms \u2014 Vellorin"));
        QCOMPARE(h.IBar()->GetPanelText(1), QStringLiteral("Notes & Terms"));
        QCOMPARE(ProposedSaveName(h), QStringLiteral("Refs-Notes & Terms.txt"));
    }

    void AFailedOpenGivesTheFocusBack() {
        MainHarness h;
        h.ChooseFile(h.WriteFile(QStringLiteral("Book.xml"), TwoSheetWorkbook));
        h.lbWorksheets()->setFocus();
        KxUtils::SetNextFileName(h.Path(QStringLiteral("Missing.xml")));
        QTest::keyClick(h.lbWorksheets(), Qt::Key_O, Qt::ControlModifier);
        h.WaitIdle();
        QCOMPARE(h.Messages().size(), 1u);
        QCOMPARE(QApplication::focusWidget(), h.lbWorksheets());
        QTest::keyClick(h.lbWorksheets(), Qt::Key_Down);
        QCOMPARE(h.SelectedRow(), 1);
    }

    void OpenFailuresSayWhatTheFileIsAndWhatIsRead_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("random bytes named .xls")
            << "Random.xls" << QByteArray("\x13\x37 not at all a workbook \x01\x02", 28)
            << " is not an Excel workbook."
            << ".xls, .xlsb and";
        QTest::newRow("plain text")
            << "Diary.xml" << QByteArray("Dear diary,\nnothing.\n") << " is not an Excel workbook."
            << ".xlsx";
        QTest::newRow("empty") << "Empty.xlsx" << QByteArray() << " is empty."
                               << "XML Spreadsheet 2003";
        QTest::newRow("workbook without worksheets")
            << "Bare.xml" << QByteArray("<Workbook><Styles></Styles></Workbook>")
            << ": no worksheets found"
            << "no worksheets";
        QTest::newRow("truncated package")
            << "Cut.xlsx" << QByteArray("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10)
            << "could not be opened."
            << "not a zip archive";
    }
    void OpenFailuresSayWhatTheFileIsAndWhatIsRead() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        MainHarness h;
        h.ChooseFile(h.WriteFile(name, bytes));
        const auto messages = h.Messages();
        QCOMPARE(messages.size(), 1u);
        QVERIFY2(messages[0].Text.contains(h.Path(name)), qPrintable(messages[0].Text));
        QVERIFY2(messages[0].Text.endsWith(text), qPrintable(messages[0].Text));
        QVERIFY2(messages[0].Reason.contains(reason, Qt::CaseInsensitive),
                 qPrintable(messages[0].Reason));
        // One line, saying nothing twice.
        QVERIFY(!messages[0].Reason.contains(QLatin1Char('\n')));
        QVERIFY2(messages[0].Reason.count(reason, Qt::CaseInsensitive) == 1,
                 qPrintable(messages[0].Reason));
    }

    // A window placed before it is framed leaves room for its frame: the title bar and
    // the status bar stay on the screen.
    void ARememberedGeometryFitsWithItsFrame() {
        QTemporaryDir folder;
        Common::Ini = std::make_unique<DorvatPrefs>(folder.path(), QStringLiteral("vellorin"));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        {
            Common::Ini->SetIntegerValue("MainWindow", "Width", area.width() * 2);
            Common::Ini->SetIntegerValue("MainWindow", "Height", area.height() * 2);
            QWidget window;
            Common::GetControls(window);
            QVERIFY(window.height() <= area.height() - 24);
            QVERIFY(window.width() < area.width());
            QVERIFY(window.y() >= area.top());
        }
        {
            Common::Ini->SetIntegerValue("MainWindow", "Width", 300);
            Common::Ini->SetIntegerValue("MainWindow", "Height", 200);
            Common::Ini->SetIntegerValue("MainWindow", "Left", area.right() - 100);
            Common::Ini->SetIntegerValue("MainWindow", "Top", area.bottom() - 100);
            QWidget window;
            Common::GetControls(window);
            // The frame's corner is pos(); its title bar lies above the inner area.
            QVERIFY(window.y() + 24 + window.height() <= area.bottom() + 1);
            QVERIFY(window.x() + window.width() <= area.right() + 1);
        }
        Common::Ini.reset();
    }
};

QTEST_MAIN(MainBigWorkTest)
#include "MainBigWorkTest.moc"
