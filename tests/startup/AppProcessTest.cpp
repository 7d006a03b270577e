// The desktop program started as a user starts it: one instance at a time, per user.

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class Program {
public:
    explicit Program(const QString& dataHome) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        mProcess.setProcessEnvironment(env);
        mProcess.start(QStringLiteral(VELLORIN_APP), {});
        mProcess.waitForStarted(10000);
    }
    ~Program() {
        if (mProcess.state() != QProcess::NotRunning) {
            mProcess.kill();
            mProcess.waitForFinished(10000);
        }
    }

    // Waits up to `ms` for `text` on standard error.
    bool Says(const QString& text, int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            mErr += QString::fromLocal8Bit(mProcess.readAllStandardError());
            if (mErr.contains(text)) {
                return true;
            }
            mProcess.waitForReadyRead(100);
        }
        return false;
    }
    bool Running() const { return mProcess.state() == QProcess::Running; }
    void Kill() {
        mProcess.kill(); // SIGKILL: no chance to clean up
        mProcess.waitForFinished(10000);
    }

private:
    QProcess mProcess;
    QString mErr;
};

bool WaitFor(const QString& path, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        if (QFileInfo::exists(path)) {
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

const QString kRefusal = QStringLiteral("Sorry. Vellorin is already running.");

TEST(SingleInstance, SecondStartIsRefusedUntilTheFirstEnds) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    Program first(home.path());
    ASSERT_TRUE(WaitFor(home.path() + "/Vellorin/Vellorin.lock", 10000));
    QThread::msleep(300);
    ASSERT_TRUE(first.Running());

    {
        Program second(home.path());
        EXPECT_TRUE(second.Says(kRefusal, 10000));
        Program third(home.path());
        EXPECT_TRUE(third.Says(kRefusal, 10000));
    }
    EXPECT_TRUE(first.Running());

    first.Kill();
    Program next(home.path());
    EXPECT_FALSE(next.Says(kRefusal, 1500));
    EXPECT_TRUE(next.Running());
}

} // namespace
