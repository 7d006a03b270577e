// Times the desktop window on a large workbook as a user meets it: how long after Process
// the first screen of code shows, how long until all of it is in, the longest time the
// window went without answering events, and how many blocks were coloured; then, with a
// second worksheet, what the window holds showing it fresh and again after the first; then
// how long the window goes without answering while the whole code is selected and copied,
// and the peak memory against the code's size. The command line's whole conversion of the
// same worksheet (vellorin-convert FILE --sheet 1 -o OUT, beside this program) is timed
// just before and after, so that both see the same machine.
//
//   vellorin-bench-window WORKBOOK        (QT_QPA_PLATFORM=offscreen works, and Xvfb)

#include "CodeView.h"
#include "Main.h"
#include "MsgBox.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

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

// The resident set in megabytes, from /proc.
long ResidentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

// The peak resident set so far in megabytes, from /proc.
long PeakMb() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmHWM:") {
            long kb = 0;
            status >> kb;
            return kb / 1024;
        }
    }
    return 0;
}

// The command line's whole conversion of the first worksheet, in milliseconds (-1 when it
// could not run).
qint64 CommandLineMs(const QString& workbook) {
    const QString converter = QCoreApplication::applicationDirPath() + "/vellorin-convert";
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(converter, {workbook, "--sheet", "1", "-o", "/dev/null"});
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        return -1;
    }
    return clock.elapsed();
}

// Converts row `row` and waits until its code is in and discarded memory handed back.
void Convert(vellorin::Main& window, QTreeWidget* list, int row) {
    list->setCurrentItem(list->topLevelItem(row));
    window.ProcessAction();
    (void)QTest::qWaitFor([&] { return !window.Busy(); }, 600000);
    QTest::qWait(200);
}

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
    const bool second = list->topLevelItemCount() > 1;
    long fresh = 0;
    if (second) {
        Convert(window, list, 1);
        fresh = ResidentMb();
    }
    list->setCurrentItem(list->topLevelItem(0));
    pages->setCurrentIndex(0);

    const qint64 cliBefore = CommandLineMs(QString::fromLocal8Bit(argv[1]));
    clock.restart();
    window.ProcessAction();
    (void)QTest::qWaitFor([&] { return pages->currentIndex() == 1; }, 600000);
    QApplication::processEvents();
    const qint64 firstScreen = clock.elapsed();
    (void)QTest::qWaitFor([&] { return !window.Busy(); }, 600000);
    const qint64 allCode = clock.elapsed();
    const qint64 cliAfter = CommandLineMs(QString::fromLocal8Bit(argv[1]));
    std::printf("process: first screen %lld ms, all code %lld ms, longest stall %lld ms\n",
                static_cast<long long>(firstScreen), static_cast<long long>(allCode),
                static_cast<long long>(stall.Take()));
    const qint64 cli = std::min(cliBefore, cliAfter) > 0 ? std::min(cliBefore, cliAfter)
                                                         : std::max(cliBefore, cliAfter);
    std::printf("command line: %lld ms and %lld ms; first screen at %.2fx its best\n",
                static_cast<long long>(cliBefore), static_cast<long long>(cliAfter),
                cli > 0 ? static_cast<double>(firstScreen) / static_cast<double>(cli) : 0.0);
    // Characters stand for bytes: the generated code is ASCII but for cell texts.
    const double codeMb =
        static_cast<double>(code->document()->characterCount()) / (1024.0 * 1024.0);
    std::printf("code %.1f MB; peak resident while showing it %ld MB (%.2fx the code)\n", codeMb,
                PeakMb(), static_cast<double>(PeakMb()) / codeMb);

    clock.restart();
    code->verticalScrollBar()->setValue(code->verticalScrollBar()->maximum() / 2);
    QApplication::processEvents();
    code->viewport()->repaint();
    std::printf("scroll to the middle and paint: %lld ms; %d lines in %d blocks, %d blocks "
                "coloured\n",
                static_cast<long long>(clock.elapsed()), code->document()->lineCount(),
                code->document()->blockCount(), code->ColouredBlocks());
    // Select All and Copy, as the keys do; the window must keep answering.
    stall.Take();
    clock.restart();
    code->setFocus();
    code->selectAll();
    code->copy();
    const qint64 copyCall = clock.elapsed();
    QTest::qWait(300);
    std::printf("copy: %lld ms in the call, longest stall %lld ms, peak resident %ld MB "
                "(%.2fx the code)\n",
                static_cast<long long>(copyCall), static_cast<long long>(stall.Take()), PeakMb(),
                static_cast<double>(PeakMb()) / codeMb);
    if (second) {
        const long big = ResidentMb();
        Convert(window, list, 1);
        std::printf("resident: %ld MB showing worksheet 2 fresh, %ld MB showing worksheet 1, "
                    "%ld MB showing worksheet 2 again\n",
                    fresh, big, ResidentMb());
    }
    return 0;
}
