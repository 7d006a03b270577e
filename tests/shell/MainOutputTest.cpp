// Saving and copying the code: exactly the bytes the engine produced while unedited,
// the user's edits otherwise, and never a damaged file.

#include "KxUtils.h"
#include "MainHarness.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QtTest>

#include <csignal>
#include <optional>
#include <sys/resource.h>

using namespace vellorin;

namespace {

// A workbook without an encoding declaration whose text is Latin-1: its bytes reach the
// generated code unchanged and are not valid UTF-8.
const QByteArray Latin1Workbook = "<Workbook><Styles><Style ss:ID=\"Default\"></Style></Styles>"
                                  "<Worksheet ss:Name=\"Caf\xe9\"><Table><Row><Cell><Data "
                                  "ss:Type=\"String\">caf\xe9</Data></Cell></Row></Table>"
                                  "</Worksheet></Workbook>";

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Types at the end of the code as the user would; keyClicks only handles Latin-1.
void TypeAtEnd(QPlainTextEdit* area, const QString& text) {
    area->setFocus();
    area->moveCursor(QTextCursor::End);
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, area, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Makes every write past `bytes` fail for as long as it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &mSaved);
        mHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = mSaved;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &mSaved);
        std::signal(SIGXFSZ, mHandler);
    }

private:
    rlimit mSaved{};
    void (*mHandler)(int) = nullptr;
};

} // namespace

class MainOutputTest : public QObject {
    Q_OBJECT

private slots:
    void SavingUneditedCodeWritesTheGeneratedBytes_data() {
        QTest::addColumn<QByteArray>("workbook");
        QTest::addColumn<QString>("sheetName");
        QTest::newRow("UTF-8") << TwoSheetWorkbook << "First";
        QTest::newRow("Latin-1") << Latin1Workbook << "Café";
    }
    void SavingUneditedCodeWritesTheGeneratedBytes() {
        QFETCH(QByteArray, workbook);
        QFETCH(QString, sheetName);
        MainHarness h;
        h.ChooseFile(h.WriteFile(QStringLiteral("Book.xml"), workbook));
        QCOMPARE(h.Rows().value(0), sheetName);
        h.ClickRow(0);
        h.Press("btnProcess");
        const QString target = h.WriteFile(QStringLiteral("Out.txt"), "old content");
        KxUtils::SetNextFileName(target);
        h.Press("btnSave");

        const auto request = KxUtils::LastFileDialogRequest();
        QVERIFY(request && request->Save);
        // <workbook>-<worksheet>.txt
        QCOMPARE(request->ProposedName, QStringLiteral("Book-%1.txt").arg(sheetName));
        QCOMPARE(request->Filter, QStringLiteral("Text (*.txt)"));
        const QByteArray expected = MainHarness::EngineCode(workbook, 0);
        QVERIFY(expected.contains("\xc3\xb6") || expected.contains("caf\xe9"));
        QCOMPARE(ReadFile(target), expected);
        const auto messages = h.Messages();
        QCOMPARE(messages.size(), 1u);
        QVERIFY(!messages[0].Failure);
        QCOMPARE(messages[0].Text, QStringLiteral("Source Code saved."));
    }

    void SavingKeepsTheUsersEdits_data() {
        QTest::addColumn<QByteArray>("workbook");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("expectedTail");
        QTest::newRow("UTF-8 code stays UTF-8")
            << TwoSheetWorkbook << "ü" << QByteArray("\xc3\xbc");
        QTest::newRow("Latin-1 code stays Latin-1") << Latin1Workbook << "ü" << QByteArray("\xfc");
        QTest::newRow("beyond Latin-1 becomes UTF-8")
            << Latin1Workbook << "€" << QByteArray("\xe2\x82\xac");
    }
    void SavingKeepsTheUsersEdits() {
        QFETCH(QByteArray, workbook);
        QFETCH(QString, typed);
        QFETCH(QByteArray, expectedTail);
        MainHarness h;
        h.ChooseFile(h.WriteFile(QStringLiteral("Book.xml"), workbook));
        h.ClickRow(0);
        h.Press("btnProcess");
        TypeAtEnd(h.txtSource(), typed);
        KxUtils::SetNextFileName(h.Path(QStringLiteral("Edited.txt")));
        h.Press("btnSave");
        const QByteArray saved = ReadFile(h.Path(QStringLiteral("Edited.txt")));
        QVERIFY(saved.endsWith(expectedTail));
        const QByteArray generated = MainHarness::EngineCode(workbook, 0);
        if (expectedTail.startsWith('\xe2')) {
            // Once the text leaves Latin-1 the whole file is UTF-8.
            QCOMPARE(saved, QString::fromLatin1(generated).toUtf8() + expectedTail);
        } else {
            QCOMPARE(saved, generated + expectedTail);
        }
    }

    void CancellingTheSaveDialogWritesNothing() {
        MainHarness h;
        h.ShowCode(0);
        KxUtils::SetNextFileName(QString());
        h.Press("btnSave");
        QVERIFY(h.Messages().empty());
        QVERIFY(QDir(h.Path({})).entryList({QStringLiteral("*.txt")}).isEmpty());
    }

    void AFailedSaveLeavesTheOldFileAndSaysWhy_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("limitFileSize");
        QTest::newRow("missing folder") << "no/such/folder/Out.txt" << false;
        QTest::newRow("write fails") << "Out.txt" << true;
        QTest::newRow("target is a folder") << "Folder" << false;
    }
    void AFailedSaveLeavesTheOldFileAndSaysWhy() {
        QFETCH(QString, target);
        QFETCH(bool, limitFileSize);
        MainHarness h;
        h.ShowCode(0);
        QDir(h.Path({})).mkdir(QStringLiteral("Folder"));
        h.WriteFile(QStringLiteral("Out.txt"), "old content");
        KxUtils::SetNextFileName(h.Path(target));
        {
            std::optional<FileSizeLimit> limit;
            if (limitFileSize) {
                limit.emplace(8);
            }
            h.Press("btnSave");
        }
        const auto messages = h.Messages();
        QCOMPARE(messages.size(), 1u);
        QVERIFY(messages[0].Failure);
        QVERIFY2(messages[0].Text.contains(h.Path(target)), qPrintable(messages[0].Text));
        QVERIFY(!messages[0].Reason.isEmpty());
        QCOMPARE(ReadFile(h.Path(QStringLiteral("Out.txt"))), QByteArray("old content"));
        QVERIFY(QFileInfo(h.Path(QStringLiteral("Folder"))).isDir());
        // Nothing is left behind beside the old file.
        QCOMPARE(QDir(h.Path({})).entryList(QDir::Files), (QStringList{"Book.xml", "Out.txt"}));
    }

    void CopyPlacesTheCurrentContentOnTheClipboard() {
        MainHarness h;
        h.ShowCode(0);
        QApplication::clipboard()->clear();
        h.Press("btnCopy");
        QCOMPARE(QApplication::clipboard()->text(),
                 QString::fromUtf8(MainHarness::EngineCode(TwoSheetWorkbook, 0)));
        auto messages = h.Messages();
        QCOMPARE(messages.size(), 1u);
        QCOMPARE(messages[0].Text, QStringLiteral("Source Code placed on Clipboard."));

        TypeAtEnd(h.txtSource(), QStringLiteral("' edited ü"));
        h.Press("btnCopy");
        QCOMPARE(QApplication::clipboard()->text(),
                 QString::fromUtf8(MainHarness::EngineCode(TwoSheetWorkbook, 0)) +
                     QStringLiteral("' edited ü"));
    }
};

QTEST_MAIN(MainOutputTest)
#include "MainOutputTest.moc"
