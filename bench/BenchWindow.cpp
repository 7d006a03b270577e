// Times the desktop window on a large workbook as a user meets it: how long after Process
// the first screen of code shows, how long until all of it is in, the longest time the
// window went without answering events, and how many blocks were coloured.
//
//   vellorin-bench-window WORKBOOK        (QT_QPA_PLATFORM=offscreen works)

#include "CodeView.h"
#include "Main.h"
#include "MsgBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

namespace {

// The longest gap between ticks of a 10 ms timer: how long the window could not answer.
class Stall : public QObject {
public:
    Stall() {
        mClock.start();
        connect(&mTimer, &QTimer::timeout, this,
                [this] { mLongest = std::max(mLongest, mClock.restart()); });
        mTimer.start(10);
    }
    qint64 Take() { return std::exchange(mLongest, 0); }

private:
    QTimer mTimer;
    QElapsedTimer mClock;
    qint64 mLongest = 0;
};

} // namespace

int main(int argc, char* argv[]) {
    using namespace vellorin;
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vellorin-bench-window WORKBOOK\n");
        return 2;
    }
    MsgBox::SetRecording(true);
    Main window(Main::Startup::WindowOnly);
    window.show();
    auto* pages = window.findChild<QStackedWidget*>(QStringLiteral("PP1"));
    auto* list = window.findChild<QTreeWidget*>(QStringLiteral("lbWorksheets"));
    auto* code = window.findChild<CodeView*>(QStringLiteral("txtSource"));
    Stall stall;
    QElapsedTimer clock;

    clock.start();
    window.OpenWorkbook(QString::fromLocal8Bit(argv[1]));
    (void)QTest::qWaitFor([&] { return !window.Busy(); }, 600000);
    std::printf("open and scan: %lld ms, longest stall %lld ms, %d worksheets\n",
                static_cast<long long>(clock.elapsed()), static_cast<long long>(stall.Take()),
                list->topLevelItemCount());
    if (list->topLevelItemCount() == 0) {
        return 1;
    }
    list->setCurrentItem(list->topLevelItem(0));

    clock.restart();
    window.ProcessAction();
    (void)QTest::qWaitFor([&] { return pages->currentIndex() == 1; }, 600000);
    QApplication::processEvents();
    const qint64 firstScreen = clock.elapsed();
    (void)QTest::qWaitFor([&] { return !window.Busy(); }, 600000);
    std::printf("process: first screen %lld ms, all code %lld ms, longest stall %lld ms\n",
                static_cast<long long>(firstScreen), static_cast<long long>(clock.elapsed()),
                static_cast<long long>(stall.Take()));

    clock.restart();
    code->verticalScrollBar()->setValue(code->verticalScrollBar()->maximum() / 2);
    QApplication::processEvents();
    code->viewport()->repaint();
    std::printf("scroll to the middle and paint: %lld ms; %d lines in %d blocks, %d blocks "
                "coloured\n",
                static_cast<long long>(clock.elapsed()), code->document()->lineCount(),
                code->document()->blockCount(), code->ColouredBlocks());
    return 0;
}
