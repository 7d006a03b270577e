// The shell's small utilities: file dialogs, CenterMe, anchors and the code encoding.

#include "AnchorLayout.h"
#include "KxUtils.h"
#include "SourceEncoding.h"
#include "kxExtendsOther.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

using namespace vellorin;

namespace {

// Runs `inspect` on the modal file dialog once it is up, then cancels it.
void WhenDialogOpens(std::function<void(QFileDialog*)> inspect) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, inspect] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            inspect(dialog);
            dialog->reject();
        }
    });
    poll->start();
}

} // namespace

class ShellUtilsTest : public QObject {
    Q_OBJECT

private slots:
    void GetSaveTextProposesTheNameWithTheFirstExtension_data() {
        QTest::addColumn<QString>("extensions");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("filter");
        QTest::newRow("txt") << "txt"
                             << "SourceCode"
                             << "SourceCode.txt"
                             << "Text (*.txt)";
        QTest::newRow("list") << "xls;xml"
                              << "Book"
                              << "Book.xls"
                              << "Text (*.xls *.xml)";
    }
    void GetSaveTextProposesTheNameWithTheFirstExtension() {
        QFETCH(QString, extensions);
        QFETCH(QString, base);
        QFETCH(QString, proposed);
        QFETCH(QString, filter);
        KxUtils::SetNextFileName(QStringLiteral("/tmp/chosen.txt"));
        QCOMPARE(KxUtils::GetSaveText(extensions, base), QStringLiteral("/tmp/chosen.txt"));
        const auto request = KxUtils::LastFileDialogRequest();
        QVERIFY(request && request->Save);
        QCOMPARE(request->ProposedName, proposed);
        QCOMPARE(request->Filter, filter);
        QCOMPARE(request->Title, QString());
    }

    void TheRealSaveDialogShowsTheProposal() {
        QString selected;
        QStringList filters;
        QFileDialog::AcceptMode mode{};
        WhenDialogOpens([&](QFileDialog* dialog) {
            selected = QFileInfo(dialog->selectedFiles().value(0)).fileName();
            filters = dialog->nameFilters();
            mode = dialog->acceptMode();
        });
        QCOMPARE(KxUtils::GetSaveText(QStringLiteral("txt"), QStringLiteral("SourceCode")),
                 QString());
        QCOMPARE(selected, QStringLiteral("SourceCode.txt"));
        QCOMPARE(filters, QStringList{"Text (*.txt)"});
        QCOMPARE(mode, QFileDialog::AcceptSave);
    }

    void TheRealOpenDialogShowsTitlePromptAndFilter() {
        QString title;
        QString prompt;
        QStringList filters;
        QFileDialog::FileMode mode{};
        WhenDialogOpens([&](QFileDialog* dialog) {
            title = dialog->windowTitle();
            prompt = dialog->labelText(QFileDialog::FileName);
            filters = dialog->nameFilters();
            mode = dialog->fileMode();
        });
        QCOMPARE(KxUtils::GetOpenTextDialog(QStringLiteral("xls;xml"),
                                            QStringLiteral("Open Excel Spreadsheet"),
                                            QStringLiteral("Open File Name")),
                 QString());
        QCOMPARE(title, QStringLiteral("Open Excel Spreadsheet"));
        QCOMPARE(prompt, QStringLiteral("Open File Name"));
        QCOMPARE(filters, (QStringList{"Excel workbooks (*.xls *.xml)", "All files (*)"}));
        QCOMPARE(mode, QFileDialog::ExistingFile);
    }

    void CenterMe_data() {
        QTest::addColumn<QRect>("target");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("wheel over list")
            << QRect(20, 57, 460, 372) << QSize(22, 22) << QPoint(239, 232);
        QTest::newRow("odd difference is cut")
            << QRect(20, 57, 460, 371) << QSize(21, 22) << QPoint(239, 231);
        QTest::newRow("larger than target")
            << QRect(0, 0, 10, 10) << QSize(15, 15) << QPoint(-2, -2);
    }
    void CenterMe() {
        QFETCH(QRect, target);
        QFETCH(QSize, size);
        QFETCH(QPoint, expected);
        QWidget parent;
        QWidget over(&parent);
        QWidget self(&parent);
        over.setGeometry(target);
        self.resize(size);
        kxExtendsOther::CenterMe(&self, &over);
        QCOMPARE(self.pos(), expected);
        QCOMPARE(self.size(), size);
    }

    void AnchorsKeepDistances_data() {
        using E = AnchorLayout::Edge;
        QTest::addColumn<int>("anchors");
        QTest::addColumn<QRect>("expected");
        // Design: 100 by 100 container, control at 10, 20, 30 by 40; container grows to 150 by 130.
        QTest::newRow("top left stays") << int(E::Top | E::Left) << QRect(10, 20, 30, 40);
        QTest::newRow("right moves") << int(E::Top | E::Right) << QRect(60, 20, 30, 40);
        QTest::newRow("bottom moves") << int(E::Bottom | E::Left) << QRect(10, 50, 30, 40);
        QTest::newRow("all stretch")
            << int(E::Top | E::Left | E::Right | E::Bottom) << QRect(10, 20, 80, 70);
    }
    void AnchorsKeepDistances() {
        QFETCH(int, anchors);
        QFETCH(QRect, expected);
        QWidget container;
        container.resize(100, 100);
        QWidget control(&container);
        AnchorLayout layout(&container, {100, 100});
        layout.Place(&control, {10, 20, 30, 40}, AnchorLayout::Edges(anchors));
        container.show();
        QCOMPARE(control.geometry(), QRect(10, 20, 30, 40));
        container.resize(150, 130);
        QCOMPARE(control.geometry(), expected);
        // A container shrunk past a stretched control leaves it empty, not negative.
        container.resize(20, 20);
        QVERIFY(control.width() >= 0 && control.height() >= 0);
    }

    void CodeBytesSurviveDecodingAndEncoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << QByteArray("xl.Save\n") << true << "xl.Save\n";
        QTest::newRow("UTF-8") << QByteArray("Gr\xc3\xb6\xc3\x9f"
                                             "e \xe2\x82\xac")
                               << true << "Größe €";
        QTest::newRow("byte-order mark kept")
            << QByteArray("\xef\xbb\xbfx") << true << QString(QChar(0xFEFF)) + "x";
        QTest::newRow("Latin-1") << QByteArray("caf\xe9") << false << "café";
        QTest::newRow("cut UTF-8 sequence") << QByteArray("ab\xc3") << false << "ab\u00c3";
        QTest::newRow("encoded surrogate")
            << QByteArray("\xed\xa0\x80") << false << "\u00ed\u00a0\u0080";
    }
    void CodeBytesSurviveDecodingAndEncoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, utf8);
        QFETCH(QString, text);
        QString decoded;
        const SourceEncoding encoding =
            SourceEncoding::DecodeInto({bytes.constData(), std::size_t(bytes.size())}, decoded);
        QCOMPARE(encoding.IsUtf8(), utf8);
        QCOMPARE(SourceEncoding::Of({bytes.constData(), std::size_t(bytes.size())}).IsUtf8(), utf8);
        QCOMPARE(decoded, text);
        QCOMPARE(encoding.Decode({bytes.constData(), std::size_t(bytes.size())}), text);
        QCOMPARE(encoding.Encode(decoded), bytes);
    }

    void LatinOneTextBeyondLatinOneIsWrittenAsUtf8() {
        QString decoded;
        const SourceEncoding encoding = SourceEncoding::DecodeInto("caf\xe9", decoded);
        QCOMPARE(encoding.Encode(decoded + QStringLiteral("ü")), QByteArray("caf\xe9\xfc"));
        QCOMPARE(encoding.Encode(decoded + QStringLiteral("€")),
                 QByteArray("caf\xc3\xa9\xe2\x82\xac"));
    }
};

QTEST_MAIN(ShellUtilsTest)
#include "ShellUtilsTest.moc"
