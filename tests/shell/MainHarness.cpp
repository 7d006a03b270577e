#include "MainHarness.h"

#include "InfoBar.h"
#include "KxUtils.h"
#include "ProgWheel.h"

#include <FileText.h>
#include <TWorksheet.h>
#include <WorkbookScan.h>

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

namespace vellorin {

const QByteArray TwoSheetWorkbook = R"(<?xml version="1.0"?>
<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet"
 xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet">
 <Styles>
  <Style ss:ID="Default" ss:Name="Normal"><Alignment ss:Vertical="Bottom"/></Style>
  <Style ss:ID="s21"><Font ss:Bold="1"/></Style>
 </Styles>
 <Worksheet ss:Name="First">
  <Table>
   <Row><Cell ss:StyleID="s21"><Data ss:Type="String">Größe €</Data></Cell>
    <Cell><Data ss:Type="Number">42</Data></Cell></Row>
  </Table>
 </Worksheet>
 <Worksheet ss:Name="Second">
  <Table><Row><Cell><Data ss:Type="String">two</Data></Cell></Row></Table>
 </Worksheet>
</Workbook>
)";

MainHarness::MainHarness() {
    MsgBox::SetRecording(true);
    mWindow = std::make_unique<Main>(Main::Startup::WindowOnly);
    mWindow->show();
    mWindow->activateWindow();
    if (!QTest::qWaitForWindowActive(mWindow.get())) {
        qFatal("main window not active");
    }
}

MainHarness::~MainHarness() = default;

QStackedWidget* MainHarness::PP1() const {
    return mWindow->findChild<QStackedWidget*>(QStringLiteral("PP1"));
}
QLineEdit* MainHarness::fldFileName() const {
    return mWindow->findChild<QLineEdit*>(QStringLiteral("fldFileName"));
}
QPushButton* MainHarness::Button(const char* name) const {
    return mWindow->findChild<QPushButton*>(QLatin1String(name));
}
QTreeWidget* MainHarness::lbWorksheets() const {
    return mWindow->findChild<QTreeWidget*>(QStringLiteral("lbWorksheets"));
}
vellorin::ProgWheel* MainHarness::ProgWheel() const {
    return mWindow->findChild<vellorin::ProgWheel*>(QStringLiteral("ProgWheel"));
}
QPlainTextEdit* MainHarness::txtSource() const {
    return mWindow->findChild<QPlainTextEdit*>(QStringLiteral("txtSource"));
}
InfoBar* MainHarness::IBar() const {
    return mWindow->findChild<InfoBar*>(QStringLiteral("IBar"));
}

QString MainHarness::Path(const QString& name) const {
    return mFolder.filePath(name);
}

QString MainHarness::WriteFile(const QString& name, const QByteArray& bytes) const {
    QFile file(Path(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write fixture");
    }
    return file.fileName();
}

void MainHarness::ChooseFile(const QString& path) {
    KxUtils::SetNextFileName(path);
    Press("btnGetFile");
}

void MainHarness::Press(const char* buttonName) {
    QTest::mouseClick(Button(buttonName), Qt::LeftButton);
    WaitIdle();
}

void MainHarness::WaitIdle() {
    if (!QTest::qWaitFor([this] { return !mWindow->Busy(); }, 60000)) {
        qFatal("the window stayed busy");
    }
}

void MainHarness::ClickRow(int row) {
    QTreeWidget* list = lbWorksheets();
    const QRect rect = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

void MainHarness::DoubleClickRow(int row) {
    QTreeWidget* list = lbWorksheets();
    const QRect rect = list->visualItemRect(list->topLevelItem(row));
    // What a real double click delivers: press, release, double click, release.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, rect.center());
    WaitIdle();
}

void MainHarness::ShowCode(int row) {
    ChooseFile(WriteFile(QStringLiteral("Book.xml"), TwoSheetWorkbook));
    ClickRow(row);
    Press("btnProcess");
}

QStringList MainHarness::Rows() const {
    QStringList rows;
    for (int i = 0; i < lbWorksheets()->topLevelItemCount(); ++i) {
        rows << lbWorksheets()->topLevelItem(i)->text(0);
    }
    return rows;
}

int MainHarness::SelectedRow() const {
    const auto selected = lbWorksheets()->selectedItems();
    return selected.isEmpty() ? -1 : lbWorksheets()->indexOfTopLevelItem(selected.first());
}

QByteArray MainHarness::EngineCode(const QByteArray& fileBytes, std::size_t index) {
    const WorkbookScan scan = ScanWorkbook(WorkbookTextFromBytes(fileBytes.toStdString()));
    TWorksheet sheet;
    sheet.Convert(scan.Sheets.at(index), scan.RawStyles);
    return QByteArray::fromStdString(sheet.SourceCode());
}

} // namespace vellorin
