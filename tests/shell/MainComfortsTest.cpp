// The window's conveniences: Forward after Back, Reload and the changed-on-disk bar, Save
// All Worksheets, the jump from the report's places to the code, the edited mark, Redo and
// the labelled go-to field.

#include "CodePlaces.h"
#include "CodeView.h"
#include "InfoBar.h"
#include "KxUtils.h"
#include "LossDetailsDialog.h"
#include "LossSummary.h"
#include "MainHarness.h"
#include "MenuBar1.h"
#include "MsgBox.h"
#include "NameText.h"
#include "WorksheetFiles.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QtTest>

using namespace vellorin;

namespace {

MenuBar1* Bar(MainHarness& h) {
    return qobject_cast<MenuBar1*>(h.Window().menuBar());
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Three worksheets; the second one's cell C2 has a style the source cannot rebuild.
const QByteArray ThreeSheets = R"(<?xml version="1.0"?>
<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet"
 xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet">
 <Styles><Style ss:ID="s1"><Font ss:Italic="1"/></Style></Styles>
 <Worksheet ss:Name="One"><Table><Row><Cell><Data ss:Type="Number">1</Data></Cell></Row>
 </Table></Worksheet>
 <Worksheet ss:Name="Two/Halves"><Table>
  <Row><Cell><Data ss:Type="String">a</Data></Cell><Cell><Data ss:Type="String">b</Data></Cell>
  </Row>
  <Row><Cell><Data ss:Type="Number">5</Data></Cell><Cell ss:Index="3" ss:StyleID="s1">
   <Data ss:Type="Number">7</Data></Cell></Row>
 </Table></Worksheet>
 <Worksheet ss:Name="Notes &amp; Terms"><Table><Row><Cell><Data ss:Type="String">n</Data>
 </Cell></Row></Table></Worksheet>
</Workbook>
)";

} // namespace

class MainComfortsTest : public QObject {
    Q_OBJECT

private slots:
    void ForwardReturnsToTheCodeAsItWasLeft() {
        MainHarness h;
        h.ShowCode(0);
        QVERIFY(!Bar(h)->ViewForward->isEnabled());
        h.txtSource()->moveCursor(QTextCursor::End);
        const int position = h.txtSource()->textCursor().position();
        QTest::keyClick(h.txtSource(), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(h.PP1()->currentIndex(), 0);
        QVERIFY(Bar(h)->ViewForward->isEnabled());
        QTest::keyClick(h.lbWorksheets(), Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(h.PP1()->currentIndex(), 1);
        QVERIFY(!h.Window().Busy());
        QCOMPARE(h.txtSource()->textCursor().position(), position);
        QCOMPARE(QApplication::focusWidget(), h.txtSource());

        // Once the workbook is read again the code belongs to no listed worksheet.
        QTest::keyClick(h.txtSource(), Qt::Key_Left, Qt::AltModifier);
        QTest::keyClick(&h.Window(), Qt::Key_F5);
        h.WaitIdle();
        QVERIFY(!Bar(h)->ViewForward->isEnabled());
        QTest::keyClick(h.lbWorksheets(), Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(h.PP1()->currentIndex(), 0);
    }

    void ReloadReadsTheWorkbookAgainKeepingTheSelection() {
        MainHarness h;
        const QString path = h.WriteFile(QStringLiteral("Book.xml"), TwoSheetWorkbook);
        h.ChooseFile(path);
        h.ClickRow(1);
        QByteArray changed = TwoSheetWorkbook;
        changed.replace("<Data ss:Type=\"String\">two</Data>",
                        "<Data ss:Type=\"String\">changed</Data>");
        h.WriteFile(QStringLiteral("Book.xml"), changed);
        // The file changed on disk: a bar offers to read it again.
        auto* bar = h.Window().findChild<QFrame*>(QStringLiteral("ReloadBar"));
        QVERIFY(QTest::qWaitFor([&] { return bar->isVisible(); }, 5000));
        h.Press("btnReload");
        QVERIFY(!bar->isVisible());
        QCOMPARE(h.SelectedRow(), 1);
        h.Press("btnProcess");
        QVERIFY(h.txtSource()->toPlainText().contains(QStringLiteral("changed")));
    }

    void SaveAllWritesEveryWorksheetAsTheCommandLineNamesThem() {
        MainHarness h;
        const QString book = h.WriteFile(QStringLiteral("Three.xml"), ThreeSheets);
        h.ChooseFile(book);
        QDir(h.Path({})).mkdir(QStringLiteral("out"));
        const QString folder = h.Path(QStringLiteral("out"));
        KxUtils::SetNextFileName(folder);
        Bar(h)->FileSaveAll->trigger();
        h.WaitIdle();
        const auto messages = h.Messages();
        QCOMPARE(messages.size(), 1u);
        QVERIFY2(!messages[0].Failure, qPrintable(messages[0].Reason));
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
                 (QStringList{"1-One.txt", "2-Two_Halves.txt", "3-Notes &amp; Terms.txt"}));
        for (int i = 0; i < 3; ++i) {
            const QString file = QDir(folder).entryList(QDir::Files, QDir::Name).at(i);
            QCOMPARE(ReadFile(QDir(folder).filePath(file)),
                     MainHarness::EngineCode(ThreeSheets, i));
        }

        // A folder that takes no files: every worksheet is said to have failed.
        KxUtils::SetNextFileName(h.Path(QStringLiteral("missing")));
        Bar(h)->FileSaveAll->trigger();
        h.WaitIdle();
        const auto failed = h.Messages();
        QCOMPARE(failed.size(), 1u);
        QVERIFY(failed[0].Failure);
        QVERIFY2(failed[0].Text.startsWith(QStringLiteral("3 of 3")), qPrintable(failed[0].Text));
    }

    void ADetailsPlaceTakesTheCodeToItsLine() {
        MainHarness h;
        h.ChooseFile(h.WriteFile(QStringLiteral("Three.xml"), ThreeSheets));
        h.ClickRow(1);
        h.Press("btnProcess");
        auto* summary = h.Window().findChild<LossSummary*>();
        QTest::mouseClick(summary->findChild<QPushButton*>(QStringLiteral("btnLossDetails")),
                          Qt::LeftButton);
        LossDetailsDialog* details = summary->Details();
        QVERIFY(details);
        QTreeWidgetItem* fonts = nullptr;
        for (int i = 0; i < details->Table()->topLevelItemCount(); ++i) {
            if (details->Table()->topLevelItem(i)->text(2) == QStringLiteral("C2")) {
                fonts = details->Table()->topLevelItem(i);
            }
        }
        QVERIFY(fonts);
        details->Table()->setCurrentItem(fonts);
        QTest::mouseClick(details->findChild<QPushButton*>(QStringLiteral("btnGoToPlace")),
                          Qt::LeftButton);
        const int at = static_cast<CodeView*>(h.txtSource())->CursorLineColumn().y();
        const QString atLine = h.Window().SourceText().split(QLatin1Char('\n')).at(at - 1);
        QVERIFY2(atLine.startsWith(QStringLiteral("xl.SetCell")) &&
                     atLine.contains(QStringLiteral("(3, 2,")),
                 qPrintable(atLine));
    }

    void PlacesAreFoundWhereTheCodeWritesThem_data() {
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("line");
        QTest::newRow("a cell") << "B7" << 3;
        QTest::newRow("a cut value") << "C1 (2500 bytes)" << 2;
        QTest::newRow("a row") << "7:9" << 3;
        QTest::newRow("not written") << "D4" << 0;
        QTest::newRow("a column") << "C:C" << -1;
        QTest::newRow("a word") << "zoom 100" << -1;
    }
    void PlacesAreFoundWhereTheCodeWritesThem() {
        QFETCH(QString, place);
        QFETCH(int, line);
        const std::string code = "' Cells\n"
                                 "xl.SetCellValue(3, 1, \"long\")\n"
                                 "xl.SetCellStyleID(2, 7, \"s1\")\n"
                                 "  ' xl.SetCellValue(4, 4, 1)\n"
                                 "xl.SetCellValue(2, 7, 1)\n";
        const auto parsed = CodePlaces::Parse(place);
        QCOMPARE(parsed.has_value(), line >= 0);
        if (parsed) {
            const auto found = CodePlaces::FirstLineWriting(code, *parsed);
            QCOMPARE(found.value_or(0), std::int64_t{line});
        }
    }

    void NamesAreDecodedAndMadeFitForFiles_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("named") << "Notes &amp; Terms &lt;1&gt;"
                               << "Notes & Terms <1>";
        QTest::newRow("numbered") << "&#65;&#x42;&#X43;"
                                  << "ABC";
        QTest::newRow("beyond the basic plane") << "&#x1F600;" << QString::fromUcs4(U"\U0001F600");
        QTest::newRow("stray ampersand") << "R&D; &amp"
                                         << "R&D; &amp";
        QTest::newRow("no character") << "&#0;&#xD800;&#x110000;"
                                      << "&#0;&#xD800;&#x110000;";
    }
    void NamesAreDecodedAndMadeFitForFiles() {
        QFETCH(QString, stored);
        QFETCH(QString, decoded);
        QCOMPARE(NameText::Decoded(stored), decoded);
        QCOMPARE(NameText::FileNameSafe(QStringLiteral("a/b\\c:d*e?f\"g<h>i|j\tk")),
                 QStringLiteral("a_b_c_d_e_f_g_h_i_j_k"));
        QCOMPARE(SheetFileName(12, "Q1/Q2", "txt"), std::string("12-Q1_Q2.txt"));
        // A long name is cut whole characters at a time.
        const std::string cut = SheetFileName(1, std::string(199, 'x') + "\xc3\xa9", "txt");
        QCOMPARE(cut, "1-" + std::string(199, 'x') + ".txt");
    }

    void TheTitleMarksEditsAndRedoFollowsUndo() {
        MainHarness h;
        h.ShowCode(0);
        const QString title = h.Window().windowTitle();
        QVERIFY(!title.startsWith(QLatin1Char('*')));
        h.txtSource()->setFocus();
        h.txtSource()->moveCursor(QTextCursor::End);
        QTest::keyClicks(h.txtSource(), QStringLiteral("x"));
        QCOMPARE(h.Window().windowTitle(), QLatin1Char('*') + title);
        QTest::keyClick(h.txtSource(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(h.Window().windowTitle(), title);
        QTest::keyClick(h.txtSource(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(h.Window().windowTitle(), QLatin1Char('*') + title);
        QVERIFY(h.txtSource()->toPlainText().endsWith(QLatin1Char('x')));
    }

    void TheGoToFieldNamesItsLines() {
        MainHarness h;
        h.ShowCode(0);
        QTest::keyClick(h.txtSource(), Qt::Key_G, Qt::ControlModifier);
        auto* label = h.Window().findChild<QLabel*>(QStringLiteral("GoToLineLabel"));
        QVERIFY(label && label->isVisible());
        const int lines = static_cast<CodeView*>(h.txtSource())->LineCount();
        QCOMPARE(label->text(), QStringLiteral("Line (1-%1)").arg(lines));
        QCOMPARE(label->buddy(), h.Window().findChild<QLineEdit*>(QStringLiteral("GoToLine")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!label->isVisible());
    }

    // A workbook encrypted with a password other than the built-in one asks for it, again
    // while the one given does not open it; the password is shown nowhere.
    void AnEncryptedWorkbookAsksForItsPassword() {
        qputenv("VELLORIN_XLS_PASSWORD", "not the right one");
        MainHarness h;
        const QString locked = h.Path(QStringLiteral("Locked.xls"));
        QVERIFY(QFile::copy(
            QStringLiteral(VELLORIN_SOURCE_DIR "/fuzz/seeds/xls/encrypted-rc4-cryptoapi.xls"),
            locked));
        MsgBox::SetNextPassword(QStringLiteral("VelvetSweatshop"));
        h.ChooseFile(locked);
        auto messages = h.Messages();
        QCOMPARE(messages.size(), 1u);
        QVERIFY2(messages[0].Text.contains(QStringLiteral("is protected with a password")),
                 qPrintable(messages[0].Text));
        QCOMPARE(h.Rows(), (QStringList{"Data", "Second"}));

        MsgBox::SetNextPassword(QStringLiteral("wrong"));
        h.ChooseFile(locked);
        messages = h.Messages();
        // Asked, asked again (and cancelled), then told.
        QCOMPARE(messages.size(), 3u);
        QVERIFY(messages[1].Text.contains(QStringLiteral("does not open")));
        QVERIFY(messages[2].Failure);
        for (const auto& message : messages) {
            QVERIFY(!message.Text.contains(QStringLiteral("wrong")));
            QVERIFY(!message.Reason.contains(QStringLiteral("wrong")));
        }
        QCOMPARE(h.Rows(), (QStringList{"Data", "Second"}));
        qunsetenv("VELLORIN_XLS_PASSWORD");
    }

    void ButtonsHaveMnemonics() {
        MainHarness h;
        h.ShowCode(0);
        for (const char* name : {"btnBack", "btnCopy", "btnSave", "btnStopLoading"}) {
            QVERIFY2(h.Button(name)->text().contains(QLatin1Char('&')), name);
        }
        auto* summary = h.Window().findChild<LossSummary*>();
        QVERIFY(summary->findChild<QPushButton*>(QStringLiteral("btnLossDetails"))
                    ->text()
                    .startsWith(QLatin1Char('&')));
        // The buttons shown together underline different letters.
        QSet<QChar> letters;
        for (const char* name : {"btnBack", "btnCopy", "btnSave", "btnStopLoading"}) {
            const QString text = h.Button(name)->text();
            letters.insert(text.at(text.indexOf(QLatin1Char('&')) + 1).toLower());
        }
        QCOMPARE(letters.size(), 4);
    }
};

QTEST_MAIN(MainComfortsTest)
#include "MainComfortsTest.moc"
