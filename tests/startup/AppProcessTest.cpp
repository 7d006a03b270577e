// The desktop program started as a user starts it: one instance at a time, per user, and
// a workbook given to a second start goes to the window already open.

#include "InstanceChannel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QProcessEnvironment WithDataHome(const QString& dataHome) {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

class Program {
public:
    explicit Program(const QString& dataHome) : Program(WithDataHome(dataHome)) {}
    explicit Program(const QProcessEnvironment& env, const QStringList& arguments = {},
                     const QString& workingFolder = {}) {
        mProcess.setProcessEnvironment(env);
        mProcess.setWorkingDirectory(workingFolder);
        mProcess.start(QStringLiteral(VELLORIN_APP), arguments);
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
    // Waits up to `ms` for the process to end by itself; its exit code, or -1 while it runs.
    int ExitCode(int ms) {
        if (!mProcess.waitForFinished(ms)) {
            return -1;
        }
        mErr += QString::fromLocal8Bit(mProcess.readAllStandardError());
        return mProcess.exitStatus() == QProcess::NormalExit ? mProcess.exitCode() : -1;
    }
    const QString& Said() const { return mErr; }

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

// Every per-user folder the program may touch, inside one temporary folder: home, data,
// configuration, cache, runtime and temporary folders.
class UserFolders {
public:
    UserFolders() {
        EXPECT_TRUE(mRoot.isValid());
        for (const QString& folder : {Home(), Runtime(), Temp()}) {
            QDir().mkpath(folder);
        }
        // The runtime folder is to be closed to other users.
        ::chmod(QFile::encodeName(Runtime()).constData(), 0700);
        mDataHome = Home() + QStringLiteral("/.local/share");
    }

    QString Path(const QString& name) const { return mRoot.filePath(name); }
    QString Home() const { return Path(QStringLiteral("home")); }
    QString Runtime() const { return Path(QStringLiteral("run")); }
    QString Temp() const { return Path(QStringLiteral("tmp")); }
    const QString& DataHome() const { return mDataHome; }

    void SetDataHome(const QString& folder) { mDataHome = folder; }
    void SetRuntime(const QString& folder) { mRuntime = folder; }

    QProcessEnvironment Environment() const {
        auto env = WithDataHome(mDataHome);
        env.insert(QStringLiteral("HOME"), Home());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Home() + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), Home() + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), mRuntime.isEmpty() ? Runtime() : mRuntime);
        env.insert(QStringLiteral("TMPDIR"), Temp());
        return env;
    }

    // A small two-sheet workbook at `name`; its absolute path.
    QString Workbook(const QString& name) const {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"(<?xml version="1.0"?>
<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet"
 xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet">
 <Worksheet ss:Name="First"><Table><Row><Cell><Data ss:Type="Number">1</Data></Cell></Row>
 </Table></Worksheet>
 <Worksheet ss:Name="Second"><Table></Table></Worksheet>
</Workbook>
)");
        return file.fileName();
    }

private:
    QTemporaryDir mRoot;
    QString mDataHome;
    QString mRuntime;
};

// The recent files the preferences file at `path` holds, newest first.
QStringList RecentFiles(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QJsonObject recent = QJsonDocument::fromJson(file.readAll())
                                   .object()
                                   .value(QStringLiteral("vellorin"))
                                   .toObject()
                                   .value(QStringLiteral("RecentFiles"))
                                   .toObject();
    QStringList files;
    for (int i = 1; recent.contains(QString::number(i)); ++i) {
        files << recent.value(QString::number(i)).toString();
    }
    return files;
}

bool RecentFilesBecome(const QString& path, const QStringList& expected, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        if (RecentFiles(path) == expected) {
            return true;
        }
        QThread::msleep(100);
    }
    return false;
}

const QString kHandedOver = QStringLiteral("was handed to the running window");

TEST(SingleInstance, AWorkbookGivenToASecondStartOpensInTheRunningWindow) {
    UserFolders user;
    const QString lockFolder = user.DataHome() + QStringLiteral("/Vellorin");
    const QString prefs = user.DataHome() + QStringLiteral("/vellorin/vellorin.prefs");
    // A name with spaces and letters beyond ASCII, given relative to the second start's
    // working folder, which is not the first's.
    const QString workbook = user.Workbook(QStringLiteral("Größe und Maß.xml"));

    Program first(user.Environment(), {}, user.Home());
    // The window listens once it is up; a start before that is only refused.
    ASSERT_TRUE(WaitFor(lockFolder + QStringLiteral("/Vellorin.socket"), 20000));

    Program second(user.Environment(), {QFileInfo(workbook).fileName()},
                   QFileInfo(workbook).path());
    EXPECT_EQ(second.ExitCode(30000), 0) << second.Said().toStdString();
    EXPECT_TRUE(second.Said().contains(kHandedOver)) << second.Said().toStdString();

    // The first window read the workbook: it became its most recent file.
    EXPECT_TRUE(RecentFilesBecome(prefs, {workbook}, 30000))
        << RecentFiles(prefs).join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(first.Running());

    // A second hand-over goes to the same window, which still listens.
    const QString another = user.Workbook(QStringLiteral("another.xml"));
    Program third(user.Environment(), {another});
    EXPECT_EQ(third.ExitCode(30000), 0) << third.Said().toStdString();
    EXPECT_TRUE(RecentFilesBecome(prefs, {another, workbook}, 30000))
        << RecentFiles(prefs).join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(first.Running());
}

TEST(SingleInstance, WithoutADataFolderTheGuardMovesAndPreferencesAreSaidToBeLost) {
    struct Case {
        const char* name;
        bool runtimeUsable;
    };
    const Case cases[] = {
        {"runtime folder", true},
        {"temporary folder when there is no runtime folder", false},
    };
    const QString userName = QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UserFolders user;
        // The data folder would be below a regular file, which no one can make, not even
        // root.
        QFile blocker(user.Path(QStringLiteral("blocker")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        user.SetDataHome(blocker.fileName() + QStringLiteral("/share"));
        QString lockFolder = user.Runtime() + QStringLiteral("/Vellorin");
        if (!c.runtimeUsable) {
            // Neither the given runtime folder nor the one Qt falls back to can be had.
            user.SetRuntime(blocker.fileName() + QStringLiteral("/run"));
            QFile qtFallback(user.Temp() + QStringLiteral("/runtime-") + userName);
            ASSERT_TRUE(qtFallback.open(QIODevice::WriteOnly));
            lockFolder = user.Temp() + QStringLiteral("/Vellorin-%1").arg(::getuid());
        }

        Program first(user.Environment());
        EXPECT_TRUE(first.Says(QStringLiteral("preferences cannot be saved"), 20000))
            << first.Said().toStdString();
        ASSERT_TRUE(WaitFor(lockFolder + QStringLiteral("/Vellorin.socket"), 20000))
            << first.Said().toStdString();
        EXPECT_TRUE(QFileInfo::exists(lockFolder + QStringLiteral("/Vellorin.lock")));

        {
            Program second(user.Environment());
            EXPECT_TRUE(second.Says(kRefusal, 20000)) << second.Said().toStdString();
        }
        Program third(user.Environment(), {user.Workbook(QStringLiteral("book.xml"))});
        EXPECT_EQ(third.ExitCode(30000), 0) << third.Said().toStdString();
        EXPECT_TRUE(third.Said().contains(kHandedOver)) << third.Said().toStdString();
        EXPECT_TRUE(first.Running());
    }
}

// The window may ask something (unsaved edits) before it opens a handed-over file; the
// sender has its answer by then and goes, and the channel must outlive that.
TEST(InstanceChannel, AReceiverThatWaitsForTheUserOutlivesTheSendersGoing) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString socket = folder.filePath(QStringLiteral("Vellorin.socket"));
    vellorin::InstanceChannel channel(socket);
    ASSERT_TRUE(channel.Listening());
    QStringList received;
    std::atomic<bool> senderDone = false;
    QObject::connect(&channel, &vellorin::InstanceChannel::FileReceived,
                     [&received, &senderDone](const QString& path) {
                         received << path;
                         // A modal question: events run until the sender has gone.
                         QEventLoop question;
                         QTimer poll;
                         QObject::connect(&poll, &QTimer::timeout, &question, [&] {
                             if (senderDone) {
                                 QTimer::singleShot(300, &question, &QEventLoop::quit);
                             }
                         });
                         poll.start(20);
                         QTimer::singleShot(30000, &question, &QEventLoop::quit);
                         question.exec();
                     });

    for (const QString& file :
         {QStringLiteral("/books/one.xml"), QStringLiteral("/books/two.xml")}) {
        senderDone = false;
        bool delivered = false;
        std::thread sender([&] {
            delivered = vellorin::InstanceChannel::Send(socket, file, 20000);
            senderDone = true;
        });
        QElapsedTimer timer;
        timer.start();
        while (received.size() < 1 + (file.contains(QStringLiteral("two")) ? 1 : 0) &&
               timer.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        sender.join();
        EXPECT_TRUE(delivered) << file.toStdString();
    }
    EXPECT_EQ(received, (QStringList{"/books/one.xml", "/books/two.xml"}));
}

} // namespace
