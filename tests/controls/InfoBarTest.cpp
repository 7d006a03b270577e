#include "InfoBar.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

using vellorin::InfoBar;

namespace {

// Paints the bar into an image, as the screen would show it.
QImage Render(InfoBar& bar) {
    QImage image(bar.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    bar.render(&image);
    return image;
}

// A bar docked in a shown window of the given width, as a window would hold it.
struct OpenBar {
    std::unique_ptr<QWidget> Window;
    InfoBar* Bar = nullptr;
};

OpenBar MakeBar(int panels, const QString& orientation, const QString& text, int width = 600) {
    OpenBar open{std::make_unique<QWidget>(), nullptr};
    open.Window->resize(width, 50);
    open.Bar = new InfoBar(open.Window.get());
    open.Bar->SetNumberPanels(panels);
    open.Bar->SetOrientation(orientation);
    open.Bar->SetText(text);
    open.Window->show();
    if (!QTest::qWaitForWindowExposed(open.Window.get())) {
        qFatal("window not exposed");
    }
    return open;
}

QList<int> DrawnX(const InfoBar& bar) {
    QList<int> xs;
    for (const auto& drawn : bar.LastDrawn()) {
        xs << drawn.X;
    }
    return xs;
}

} // namespace

class InfoBarTest : public QObject {
    Q_OBJECT

private slots:
    void ThreePanelsSplitTheWidthWithDividers() {
        auto [window, bar] = MakeBar(3, QStringLiteral("l,l,l"), QStringLiteral("a,b,c"));
        const QImage image = Render(*bar);
        QCOMPARE(bar->PanelStep(), 200);
        QCOMPARE(bar->MaxTextWidth(), 196);
        QCOMPARE(DrawnX(*bar), (QList<int>{2, 202, 402}));
        const QRgb outline = bar->OutlineColor.rgb();
        for (int x : {200, 400}) {
            QCOMPARE(image.pixel(x, 8), outline);
        }
        QCOMPARE(image.pixel(300, 8), bar->BackgroundColor.rgb());
        // The outline runs round the whole bar.
        QCOMPARE(image.pixel(0, 8), outline);
        QCOMPARE(image.pixel(599, 8), outline);
        QCOMPARE(image.pixel(300, 0), outline);
        QCOMPARE(image.pixel(300, 15), outline);
    }

    void OnePanelUsesTheWholeWidthAndKeepsItsAlignment() {
        auto [window, bar] = MakeBar(1, QStringLiteral("L"), QStringLiteral("x"));
        bar->SetPanelText(1, QStringLiteral("right"), 1);
        const QImage image = Render(*bar);
        QCOMPARE(bar->PanelStep(), 0);
        QCOMPARE(bar->MaxTextWidth(), 596);
        QCOMPARE(bar->POrient(), QStringList{QStringLiteral("R")});
        const int w = QFontMetrics(QFont(bar->PrintFont(), 9)).horizontalAdvance("right");
        QCOMPARE(bar->LastDrawn().at(0).X, 2 + 596 - w);
        for (int x = 1; x < 500; ++x) {
            QVERIFY2(image.pixel(x, 1) == bar->BackgroundColor.rgb(), "no divider expected");
        }
    }

    void PaintingTakesMultiPanelAlignmentsFromOrientation() {
        auto [window, bar] = MakeBar(3, QStringLiteral("l,c,r"), QStringLiteral("a,b,c"));
        // Setting a panel paints at once, and the paint restores the panel's code.
        bar->SetPanelText(2, QStringLiteral("b"), 1);
        QCOMPARE(bar->POrient().at(1), QStringLiteral("C"));
        const int w = QFontMetrics(QFont(bar->PrintFont(), 9)).horizontalAdvance("b");
        QCOMPARE(bar->LastDrawn().at(1).X, static_cast<int>(202 + 196 / 2.0 - w / 2.0));
    }

    void OrientationCodes_data() {
        QTest::addColumn<int>("panels");
        QTest::addColumn<QString>("orientation");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<int>("drawn");
        QTest::newRow("lower case") << 3 << "l,c,r" << QStringList{"L", "C", "R"} << 3;
        QTest::newRow("fourth panel left") << 4 << "l,c,r" << QStringList{"L", "C", "R", "L"} << 4;
        QTest::newRow("extra codes ignored") << 2 << "r,r,r" << QStringList{"R", "R"} << 2;
        QTest::newRow("leading blank draws nothing")
            << 3 << "l, r,c" << QStringList{"L", " R", "C"} << 2;
    }
    void OrientationCodes() {
        QFETCH(int, panels);
        QFETCH(QString, orientation);
        QFETCH(QStringList, codes);
        QFETCH(int, drawn);
        auto [window, bar] = MakeBar(panels, orientation, QStringLiteral("p,q,r,s"));
        Render(*bar);
        QCOMPARE(bar->POrient(), codes);
        QCOMPARE(static_cast<int>(bar->LastDrawn().size()), drawn);
    }

    void PanelTextsSurviveAChangeOfPanelCount() {
        auto [window, bar] = MakeBar(3, QStringLiteral("l"), QStringLiteral("a,b"));
        QCOMPARE(bar->PanelText, (QStringList{"a", "b", ""}));
        bar->SetNumberPanels(2);
        QCOMPARE(bar->PanelText, (QStringList{"a", "b"}));
        // A text shown earlier wins over the initial text of its panel.
        bar->SetPanelText(1, QStringLiteral("shown, with a comma"), 0);
        bar->SetText(QStringLiteral("x,y"));
        QCOMPARE(bar->PanelText, (QStringList{"shown, with a comma", "b"}));
        bar->SetNumberPanels(3);
        QCOMPARE(bar->PanelText, (QStringList{"shown, with a comma", "b", ""}));
    }

    void PanelNumbersOutsideTheBarAreIgnored() {
        QWidget window;
        window.resize(300, 100);
        auto* bar = new InfoBar(&window);
        bar->SetNumberPanels(3);
        bar->SetText(QStringLiteral("a,b,c"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int paints = 0;
        QObject::connect(bar, &InfoBar::Paint, bar, [&paints](QPainter&) { ++paints; });
        bar->SetPanelText(4, QStringLiteral("d"), 0);
        bar->SetPanelText(0, QStringLiteral("d"), 0);
        QCOMPARE(paints, 0);
        QCOMPARE(bar->PanelText, (QStringList{"a", "b", "c"}));
        QCOMPARE(bar->GetPanelText(0), QString());
        QCOMPARE(bar->GetPanelText(4), QString());
        QCOMPARE(bar->GetPanelText(3), QStringLiteral("c"));
        bar->SetPanelText(3, QStringLiteral("d"), 0);
        QCOMPARE(paints, 1);
        QCOMPARE(bar->GetPanelText(3), QStringLiteral("d"));
    }

    void LongTextsAreShortenedInsideTheirPanel_data() {
        QTest::addColumn<QString>("orientation");
        QTest::newRow("left") << "l,l,l";
        QTest::newRow("centre") << "c,c,c";
        QTest::newRow("right") << "r,r,r";
    }
    void LongTextsAreShortenedInsideTheirPanel() {
        QFETCH(QString, orientation);
        auto [window, bar] = MakeBar(3, orientation, QStringLiteral("a,b,c"), 300);
        const QString longText(200, QLatin1Char('W'));
        bar->SetPanelText(2, longText, 3);
        Render(*bar);
        const auto& drawn = bar->LastDrawn().at(1);
        QVERIFY(drawn.Text.endsWith(QChar(0x2026)));
        const QFontMetrics metrics(QFont(bar->PrintFont(), 9));
        QVERIFY(drawn.X >= 100 + 2);
        QVERIFY(drawn.X + metrics.horizontalAdvance(drawn.Text) <= 200 - 2);
    }

    void OpeningDocksToTheBottomOfTheWindow() {
        QWidget window;
        window.resize(300, 200);
        auto* bar = new InfoBar(&window);
        QSignalSpy opened(bar, &InfoBar::Open);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(opened.count(), 1);
        QCOMPARE(bar->geometry(), QRect(0, 184, 300, 16));
        QCOMPARE(bar->TextSize(), 9);
        QVERIFY(QFontDatabase::families().contains(bar->PrintFont(), Qt::CaseInsensitive));
        QCOMPARE(bar->focusPolicy(), Qt::NoFocus);
        window.resize(420, 260);
        QCOMPARE(bar->geometry(), QRect(0, 244, 420, 16));
        window.hide();
        window.show();
        QCOMPARE(opened.count(), 1);
    }
};

QTEST_MAIN(InfoBarTest)
#include "InfoBarTest.moc"
