// Files and work in the background: recent workbooks and remembered folders, Cancel during
// a long conversion, the questions before edits are lost, and the keyboard shortcuts.

#include "CodeView.h"
#include "Common.h"
#include "FindBar.h"
#include "InfoBar.h"
#include "KxUtils.h"
#include "MainHarness.h"
#include "MenuBar1.h"
#include "ProgWheel.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QThreadPool>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>

using namespace vellorin;

namespace {

// A workbook whose one worksheet takes the engine long enough to press Cancel.
QByteArray LongWorkbook() {
    QByteArray text = "<Workbook><Styles><Style ss:ID=\"s1\"><Font ss:Bold=\"1\"/></Style>"
                      "</Styles><Worksheet ss:Name=\"Long\"><Table>";
    for (int row = 0; row < 300000; ++row) {
        text += "<Row><Cell ss:StyleID=\"s1\"><Data ss:Type=\"String\">value</Data></Cell>"
                "<Cell><Data ss:Type=\"Number\">12.5</Data></Cell></Row>";
    }
    return text + "</Table></Worksheet></Workbook>";
}

// Gives the window its own preferences store in the test's folder.
class Preferences {
public:
    explicit Preferences(const QString& folder) {
        Common::Ini = std::make_unique<DorvatPrefs>(folder, QStringLiteral("vellorin"));
    }
    ~Preferences() { Common::Ini.reset(); }
};

QStringList RecentMenu(Main& window) {
    QStringList entries;
    for (QAction* action : qobject_cast<MenuBar1*>(window.menuBar())->FileOpenRecent->actions()) {
        entries << action->text();
    }
    return entries;
}

} // namespace

class MainFilesTest : public QObject {
    Q_OBJECT

private slots:
    // The user's data and configuration folders point into a folder of the test's own, so
    // that nothing a window does here can reach the real ones.
    void initTestCase() {
        QVERIFY(mHome.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(mHome.filePath(QStringLiteral("data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(mHome.filePath(QStringLiteral("config"))));
    }

    void AWindowOnItsOwnRunsNoStartupSteps() {
        QSize designed;
        {
            MainHarness h;
            designed = h.Window().size();
        }
        Preferences prefs(mHome.filePath(QStringLiteral("prefs")));
        Common::Ini->SetIntegerValue("MainWindow", "Width", designed.width() + 300);
        Common::Ini->SetIntegerValue("MainWindow", "Height", designed.height() + 200);
        // Even with a preferences store set, the remembered geometry is not applied and
        // no update check writes its note.
        MainHarness h;
        QCOMPARE(h.Window().size(), designed);
        QVERIFY(!QFileInfo::exists(mHome.filePath(QStringLiteral("data/Vellorin"))));
    }

    void CancelDuringALongConversionLeavesThePreviousState_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel button") << false;
        QTest::newRow("Escape key") << true;
    }
    void CancelDuringALongConversionLeavesThePreviousState() {
        QFETCH(bool, escape);
        MainHarness h;
        h.ShowCode(0);
        const QByteArray first = h.Window().SourceBytes();
        h.ChooseFile(h.WriteFile(QStringLiteral("Long.xml"), LongWorkbook()));
        h.ClickRow(0);
        QTest::mouseClick(h.Button("btnProcess"), Qt::LeftButton);
        QVERIFY(h.Window().Busy());
        QVERIFY(h.ProgWheel()->isVisible());
        QVERIFY(h.Button("btnCancel")->isVisible());
        // The stage shows beside the wheel while the work runs, and goes with it.
        auto* progress = h.Window().findChild<QLabel*>(QStringLiteral("Progress"));
        QVERIFY(progress && progress->isVisible());
        QCOMPARE(progress->text(), QStringLiteral("Converting"));
        QVERIFY(!h.Button("btnProcess")->isEnabled());
        // The window answers while the engine works.
        QTest::qWait(50);
        if (escape) {
            QTest::keyClick(h.Window().focusWidget(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(h.Button("btnCancel"), Qt::LeftButton);
        }
        QVERIFY(!h.Window().Busy());
        // The abandoned conversion ends on its own and is not shown.
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(50);
        QCOMPARE(h.PP1()->currentIndex(), 0);
        QVERIFY(!h.ProgWheel()->isVisible());
        QVERIFY(!h.Button("btnCancel")->isVisible());
        QVERIFY(!progress->isVisible());
        QCOMPARE(h.SelectedRow(), 0);
        QVERIFY(h.Button("btnProcess")->isEnabled());
        QCOMPARE(h.Window().SourceBytes(), first);
        QCOMPARE(h.txtSource()->toPlainText(), QString::fromUtf8(first));
        QVERIFY(h.Messages().empty());

        // Cancelling the load of the code puts the previous code back too.
        h.ClickRow(0);
        QTest::mouseClick(h.Button("btnProcess"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return h.PP1()->currentIndex() == 1; }, 60000));
        if (h.Window().Busy()) {
            QVERIFY(h.Button("btnStopLoading")->isVisible());
            if (escape) {
                QTest::keyClick(h.txtSource(), Qt::Key_Escape);
                QVERIFY(!h.Window().Busy());
            } else {
                h.Window().CancelWork();
            }
            QCOMPARE(h.txtSource()->toPlainText(), QString::fromUtf8(first));
            QCOMPARE(h.Window().SourceBytes(), first);
        }
    }

    void RecentFilesAndFoldersAreRemembered() {
        MainHarness h;
        Preferences prefs(h.Path(QStringLiteral("prefs")));
        QStringList paths;
        for (int i = 0; i < 10; ++i) {
            paths << h.WriteFile(QStringLiteral("Book%1.xml").arg(i), TwoSheetWorkbook);
            h.ChooseFile(paths.last());
        }
        // The last eight, the newest first.
        const QStringList menu = RecentMenu(h.Window());
        QCOMPARE(menu.size(), 8);
        QVERIFY(menu[0].endsWith(QStringLiteral("Book9.xml")));
        QVERIFY(menu[7].endsWith(QStringLiteral("Book2.xml")));
        // Files that are gone are dropped; choosing an entry opens it.
        QFile::remove(paths[9]);
        h.ChooseFile(paths[8]);
        QCOMPARE(RecentMenu(h.Window()).size(), 7);
        qobject_cast<MenuBar1*>(h.Window().menuBar())->FileOpenRecent->actions().last()->trigger();
        h.WaitIdle();
        QCOMPARE(h.fldFileName()->text(), QStringLiteral("Book2.xml"));

        // The dialogs start where they were last used.
        h.ChooseFile({});
        QCOMPARE(KxUtils::LastFileDialogRequest()->StartFolder, QFileInfo(paths[0]).absolutePath());
        h.ShowCode(0);
        QDir().mkpath(h.Path(QStringLiteral("out")));
        KxUtils::SetNextFileName(h.Path(QStringLiteral("out/Code.txt")));
        h.Press("btnSave");
        KxUtils::SetNextFileName({});
        h.Press("btnSave");
        QCOMPARE(KxUtils::LastFileDialogRequest()->StartFolder, h.Path(QStringLiteral("out")));
    }

    void EditsAreNeverLostWithoutAsking() {
        MainHarness h;
        h.ShowCode(0);
        QTest::keyClicks(h.txtSource(), QStringLiteral("mine "));
        h.Messages();

        // Opening another workbook: Cancel keeps everything, Discard restores the code.
        const QString other = h.WriteFile(QStringLiteral("Other.xml"), TwoSheetWorkbook);
        h.Window().OpenWorkbook(other);
        h.WaitIdle();
        QCOMPARE(h.Messages().size(), 1u);
        QVERIFY(h.txtSource()->toPlainText().startsWith(QStringLiteral("mine ")));
        MsgBox::SetNextAnswer(MsgBox::Answer::Discard);
        h.Window().OpenWorkbook(other);
        h.WaitIdle();
        QCOMPARE(h.Messages().size(), 1u);
        QCOMPARE(h.Window().SourceBytes(), MainHarness::EngineCode(TwoSheetWorkbook, 0));
        QVERIFY(!h.Window().HasUnsavedEdits());

        // Quitting: Cancel keeps the window open; Save writes the edits, then it closes.
        h.ClickRow(0);
        h.Press("btnProcess");
        QTest::keyClicks(h.txtSource(), QStringLiteral("again "));
        QVERIFY(!h.Window().close());
        QVERIFY(h.Window().isVisible());
        MsgBox::SetNextAnswer(MsgBox::Answer::Save);
        const QString saved = h.Path(QStringLiteral("Saved.txt"));
        KxUtils::SetNextFileName(saved);
        QVERIFY(h.Window().close());
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("again "));
    }

    void ShortcutsReachEveryCommand() {
        MainHarness h;
        const QString book = h.WriteFile(QStringLiteral("Book.xml"), TwoSheetWorkbook);
        KxUtils::SetNextFileName(book);
        QTest::keyClick(&h.Window(), Qt::Key_O, Qt::ControlModifier);
        h.WaitIdle();
        QCOMPARE(h.Rows(), (QStringList{"First", "Second"}));
        // Save and find belong to the code page.
        KxUtils::SetNextFileName(h.Path(QStringLiteral("Never.txt")));
        QTest::keyClick(&h.Window(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!QFile::exists(h.Path(QStringLiteral("Never.txt"))));
        KxUtils::SetNextFileName({});

        h.ClickRow(1);
        QTest::keyClick(h.lbWorksheets(), Qt::Key_Return);
        h.WaitIdle();
        QTest::keyClick(h.txtSource(), Qt::Key_F, Qt::ControlModifier);
        auto* bar = h.Window().findChild<FindBar*>();
        QVERIFY(bar->isVisible());
        QCOMPARE(QApplication::focusWidget(), bar->Term());
        QTest::keyClicks(bar->Term(), QStringLiteral("xl"));
        const int first = h.txtSource()->textCursor().selectionStart();
        QTest::keyClick(bar->Term(), Qt::Key_F3);
        QVERIFY(h.txtSource()->textCursor().selectionStart() > first);
        QTest::keyClick(bar->Term(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(h.txtSource()->textCursor().selectionStart(), first);
        QTest::keyClick(bar->Term(), Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
        QCOMPARE(QApplication::focusWidget(), h.txtSource());

        const QString saved = h.Path(QStringLiteral("Code.txt"));
        KxUtils::SetNextFileName(saved);
        QTest::keyClick(h.txtSource(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(QFile::exists(saved));
        QCOMPARE(h.Messages().size(), 1u);

        QTest::keyClick(h.txtSource(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!h.Window().isVisible());
    }

    // Zoom keys and the wheel change the code's font, the gutter follows, and the size
    // is there again in the next window.
    void ZoomIsRememberedAndTheGutterFollows() {
        const QString folder = mHome.filePath(QStringLiteral("zoom"));
        {
            Preferences prefs(folder);
            MainHarness h;
            h.ShowCode(0);
            auto* code = qobject_cast<CodeView*>(h.txtSource());
            const int gutter = code->GutterWidth();
            QCOMPARE(code->PointSize(), 12);
            QTest::keyClick(code, Qt::Key_Plus, Qt::ControlModifier);
            QTest::keyClick(code, Qt::Key_Equal, Qt::ControlModifier);
            QCOMPARE(code->PointSize(), 14);
            QTest::keyClick(code, Qt::Key_Minus, Qt::ControlModifier);
            QCOMPARE(code->PointSize(), 13);
            QWheelEvent wheel(QPointF(20, 20), code->viewport()->mapToGlobal(QPointF(20, 20)), {},
                              QPoint(0, 240), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(code->viewport(), &wheel);
            QCOMPARE(code->PointSize(), 15);
            QVERIFY(code->GutterWidth() > gutter);
            QCOMPARE(code->document()->defaultFont().pointSize(), 15);
        }
        Preferences prefs(folder);
        MainHarness h;
        auto* code = qobject_cast<CodeView*>(h.txtSource());
        QCOMPARE(code->PointSize(), 15);
        h.ShowCode(0);
        QTest::keyClick(code, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(code->PointSize(), 12);
    }

    void GoToLineJumpsAndEscapeCloses() {
        MainHarness h;
        QByteArray rows;
        for (int row = 0; row < 300; ++row) {
            rows += "<Row><Cell><Data ss:Type=\"Number\">" + QByteArray::number(row) +
                    "</Data></Cell></Row>";
        }
        h.ChooseFile(h.WriteFile(QStringLiteral("Rows.xml"),
                                 "<Workbook><Styles><Style ss:ID=\"Default\"/></Styles>"
                                 "<Worksheet ss:Name=\"Rows\"><Table>" +
                                     rows + "</Table></Worksheet></Workbook>"));
        QTest::keyClick(h.lbWorksheets(), Qt::Key_Return);
        h.WaitIdle();
        auto* code = qobject_cast<CodeView*>(h.txtSource());
        const QStringList lines = code->toPlainText().split(QLatin1Char('\n'));
        QVERIFY(lines.size() > 300);

        const auto goTo = [&](const QString& typed, Qt::Key key) {
            QTest::keyClick(code, Qt::Key_G, Qt::ControlModifier);
            auto* field = h.Window().findChild<QLineEdit*>(QStringLiteral("GoToLine"));
            QVERIFY(field && field->isVisible());
            QCOMPARE(QApplication::focusWidget(), field);
            QTest::keyClicks(field, typed);
            QTest::keyClick(field, key);
            QVERIFY(!field->isVisible());
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(code));
        };
        // Lines on either side of a block boundary, and a number past the end.
        for (const int line : {1, 64, 65, 200, 99999}) {
            goTo(QString::number(line), Qt::Key_Return);
            const int wanted = std::min(line, static_cast<int>(lines.size()));
            QCOMPARE(code->CursorLineColumn(), QPoint(1, wanted));
            QTextCursor cursor = code->textCursor();
            cursor.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
            QCOMPARE(cursor.selectedText(), lines[wanted - 1]);
            // The status bar says where the cursor is and how long the code is.
            QCOMPARE(h.IBar()->GetPanelText(1), QStringLiteral("Rows"));
            QCOMPARE(h.IBar()->GetPanelText(2), QStringLiteral("Line %1, Col 1").arg(wanted));
            QCOMPARE(h.IBar()->GetPanelText(3), QStringLiteral("%1 lines").arg(lines.size()));
        }
        // Escape closes the field and leaves the cursor where it was.
        goTo(QStringLiteral("5"), Qt::Key_Escape);
        QCOMPARE(code->CursorLineColumn().y(), static_cast<int>(lines.size()));
        QTest::keyClick(code, Qt::Key_Up);
        QTest::keyClick(code, Qt::Key_Right);
        QVERIFY(!lines[lines.size() - 2].isEmpty());
        QCOMPARE(h.IBar()->GetPanelText(2), QStringLiteral("Line %1, Col 2").arg(lines.size() - 1));
        QCOMPARE(h.Window().windowTitle(), QStringLiteral("Rows.xml \u2014 Rows \u2014 Vellorin"));

        // The workbook page keeps the designed texts.
        h.Press("btnBack");
        QCOMPARE(h.IBar()->PanelText,
                 (QStringList{"Tambrin", "Version 2.3.0", "by the Vellorin team"}));
        QCOMPARE(h.Window().windowTitle(), QStringLiteral("Rows.xml \u2014 Vellorin"));
        // Going somewhere edits nothing.
        QVERIFY(!h.Window().HasUnsavedEdits());
        QCOMPARE(h.Window().SourceText().split(QLatin1Char('\n')), lines);
    }

    // Each confirmation can be turned off on its own, and stays off in the next run.
    void ConfirmationsCanBeTurnedOff() {
        const QString folder = mHome.filePath(QStringLiteral("confirm"));
        {
            Preferences prefs(folder);
            MainHarness h;
            h.ShowCode(0);
            KxUtils::SetNextFileName(h.Path(QStringLiteral("One.txt")));
            MsgBox::SetNextDontShowAgain(true);
            h.Press("btnSave");
            QCOMPARE(h.Messages().size(), 1u);
            KxUtils::SetNextFileName(h.Path(QStringLiteral("Two.txt")));
            h.Press("btnSave");
            QVERIFY(QFile::exists(h.Path(QStringLiteral("Two.txt"))));
            QVERIFY(h.Messages().empty());
            // Copying still confirms.
            h.Press("btnCopy");
            QCOMPARE(h.Messages().size(), 1u);
        }
        Preferences prefs(folder);
        MainHarness h;
        h.ShowCode(0);
        KxUtils::SetNextFileName(h.Path(QStringLiteral("Three.txt")));
        h.Press("btnSave");
        QVERIFY(h.Messages().empty());
        h.Press("btnCopy");
        QCOMPARE(h.Messages().size(), 1u);
    }

private:
    QTemporaryDir mHome;
};

QTEST_MAIN(MainFilesTest)
#include "MainFilesTest.moc"
