// The code page names what the generated source does not rebuild, beside "Source Code:",
// and lists the details in a dialog that copies them as text.

#include "LossSummary.h"
#include "LossDetailsDialog.h"
#include "MainHarness.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QtTest>

using namespace vellorin;

namespace {

// A worksheet whose options match what the source sets, and nothing else to lose.
const QByteArray CarriedWorkbook =
    "<Workbook><Styles><Style ss:ID=\"Default\"/></Styles><Worksheet ss:Name=\"A\"><Table>"
    "<Row><Cell><Data ss:Type=\"String\">all here</Data></Cell></Row></Table>"
    "<WorksheetOptions><Zoom>125</Zoom><DoNotDisplayGridlines/><DoNotDisplayZeros/>"
    "</WorksheetOptions></Worksheet></Workbook>";

const QByteArray LossyWorkbook =
    "<Workbook><Styles><Style ss:ID=\"Default\"/><Style ss:ID=\"i\"><Font ss:Italic=\"1\"/>"
    "</Style></Styles><Worksheet ss:Name=\"A\"><Table><Row><Cell ss:StyleID=\"i\"><Data "
    "ss:Type=\"Boolean\">1</Data><Comment><ss:Data>n</ss:Data></Comment></Cell></Row></Table>"
    "<WorksheetOptions><Zoom>125</Zoom><DoNotDisplayGridlines/><DoNotDisplayZeros/>"
    "</WorksheetOptions></Worksheet></Workbook>";

} // namespace

class LossSummaryTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { MsgBox::TakeRecorded(); }

    void ALossyWorksheetIsSummedUpInOneLine() {
        MainHarness h;
        h.ChooseFile(h.WriteFile(QStringLiteral("Lossy.xml"), LossyWorkbook));
        h.ClickRow(0);
        h.Press("btnProcess");
        QCOMPARE(h.PP1()->currentIndex(), 1);
        auto* summary = h.Window().findChild<LossSummary*>(QStringLiteral("lossSummary"));
        QVERIFY(summary);
        QVERIFY(summary->isVisible());
        QCOMPARE(summary->Text(),
                 QStringLiteral("Not rebuilt: boolean-values (1), fonts (1 style), comments (1)"));
        // It sits in the free room beside the label, clear of the designed controls.
        const QRect line = summary->geometry();
        QVERIFY(
            !line.intersects(h.Window().findChild<QLabel*>(QStringLiteral("Label2"))->geometry()));
        QVERIFY(!line.intersects(h.txtSource()->geometry()));
        QCOMPARE(h.txtSource()->geometry(), QRect(17, 45, 463, 397));
    }

    // The workbook's names stand outside every worksheet text; each counts for the
    // worksheet it refers to.
    void WorkbookNamesCountForTheirOwnWorksheet_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::newRow("named twice") << 0 << "Not rebuilt: named-ranges (2 names)";
        QTest::newRow("named once") << 1 << "Not rebuilt: named-ranges (1 name)";
    }
    void WorkbookNamesCountForTheirOwnWorksheet() {
        QFETCH(int, row);
        QFETCH(QString, text);
        MainHarness h;
        h.ChooseFile(
            h.WriteFile(QStringLiteral("Names.xml"),
                        "<Workbook><Names><NamedRange ss:Name=\"Total\" ss:RefersTo=\"=A!R1C1\"/>"
                        "<NamedRange ss:Name=\"Rate\" ss:RefersTo=\"=A!R2C1\"/>"
                        "<NamedRange ss:Name=\"Tax\" ss:RefersTo=\"=B!R1C1\"/></Names>"
                        "<Styles><Style ss:ID=\"Default\"/></Styles>"
                        "<Worksheet ss:Name=\"A\"><Table/></Worksheet>"
                        "<Worksheet ss:Name=\"B\"><Table/></Worksheet></Workbook>"));
        h.ClickRow(row);
        h.Press("btnProcess");
        QCOMPARE(h.PP1()->currentIndex(), 1);
        auto* summary = h.Window().findChild<LossSummary*>(QStringLiteral("lossSummary"));
        QVERIFY2(summary->Text().startsWith(text), qPrintable(summary->Text()));
    }

    void DetailsListEveryKindAndCopyAsText() {
        MainHarness h;
        h.ChooseFile(h.WriteFile(QStringLiteral("Lossy.xml"), LossyWorkbook));
        h.ClickRow(0);
        h.Press("btnProcess");
        auto* summary = h.Window().findChild<LossSummary*>(QStringLiteral("lossSummary"));
        QTest::mouseClick(summary->findChild<QPushButton*>(QStringLiteral("btnLossDetails")),
                          Qt::LeftButton);
        LossDetailsDialog* details = summary->Details();
        QVERIFY(details);
        QVERIFY(details->isVisible());
        QTreeWidget* table = details->Table();
        QCOMPARE(table->topLevelItemCount(), 3);
        QCOMPARE(table->topLevelItem(1)->text(0), QStringLiteral("fonts"));
        QCOMPARE(table->topLevelItem(1)->text(1), QStringLiteral("1 style"));
        QCOMPARE(table->topLevelItem(1)->text(2), QStringLiteral("A1"));

        QTest::mouseClick(details->findChild<QPushButton*>(QStringLiteral("btnCopyLosses")),
                          Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("boolean-values\t1\tA1\nfonts\t1\tA1\ncomments\t1\tA1\n"));

        // The next conversion refreshes the open dialog.
        h.Press("btnBack");
        h.ChooseFile(h.WriteFile(QStringLiteral("Carried.xml"), CarriedWorkbook));
        h.ClickRow(0);
        h.Press("btnProcess");
        QCOMPARE(table->topLevelItemCount(), 0);
    }

    void NothingLostShowsNothing() {
        MainHarness h;
        h.ChooseFile(h.WriteFile(QStringLiteral("Carried.xml"), CarriedWorkbook));
        h.ClickRow(0);
        h.Press("btnProcess");
        QCOMPARE(h.PP1()->currentIndex(), 1);
        auto* summary = h.Window().findChild<LossSummary*>(QStringLiteral("lossSummary"));
        QVERIFY(!summary->isVisible());
        QVERIFY(summary->Text().isEmpty());
    }
};

QTEST_MAIN(LossSummaryTest)
#include "LossSummaryTest.moc"
