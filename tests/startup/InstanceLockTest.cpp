// The single-instance lock, taken by real processes and by this one.

#include "InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

using vellorin::InstanceLock;
using Status = InstanceLock::Status;

namespace vellorin {
// Readable failure messages.
void PrintTo(InstanceLock::Status status, std::ostream* out) {
    // The status's integer value indexes this array, so its entries must stay in the order of
    // InstanceLock::Status's enumerators; gtest calls this function to print a Status in a failed
    // expectation.
    const char* names[] = {"Held", "HeldByAnotherProcess", "Unavailable"};
    *out << names[int(status)];
}
} // namespace vellorin

namespace {

// One copy of instance_lock_probe with its data home in the test's folder.
class Probe {
public:
    // Each probe runs as its own process with XDG_DATA_HOME pointed at the test's folder, so its
    // lock file lands in the same folder that Folder() names and that the in-process InstanceLock
    // objects below are given.
    Probe(const QString& dataHome, const QString& name, bool spawnChild = false) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        mProcess.setProcessEnvironment(env);
        QStringList args{name};
        if (spawnChild)
            args << QStringLiteral("--spawn-child");
        mProcess.start(QStringLiteral(INSTANCE_LOCK_PROBE), args);
    }

    // The next line it says ("taken", "refused", "child <pid>", ...).
    QString NextLine() {
        // A readyRead can bring only part of a line, so it keeps waiting until a whole line is
        // buffered; ten silent seconds give "<no answer>", which fails the comparison instead of
        // hanging the test.
        while (!mProcess.canReadLine()) {
            if (!mProcess.waitForReadyRead(10000))
                return QStringLiteral("<no answer>");
        }
        return QString::fromLocal8Bit(mProcess.readLine()).trimmed();
    }

    // kill -9, as a crash or the task manager would.
    void Kill() {
        mProcess.kill();
        // Waiting for the exit means the process is gone before the next step tries the lock
        // again.
        mProcess.waitForFinished(10000);
    }

private:
    QProcess mProcess;
};

class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mDir.isValid()); }
    QString DataHome() const { return mDir.filePath(QStringLiteral("share")); }
    // Neither folder exists until a probe or a lock makes it; a test below expects a newly made
    // one to have mode 0700.
    QString Folder() const { return DataHome() + QStringLiteral("/Vellorin"); }

    // lstat reports a symbolic link itself rather than its target; the mask keeps the permission
    // bits with setuid, setgid and sticky and drops the file-type bits.
    static mode_t Mode(const QString& path) {
        struct stat info {};
        lstat(QFile::encodeName(path).constData(), &info);
        return info.st_mode & 07777;
    }

private:
    QTemporaryDir mDir;
};

} // namespace

TEST_F(InstanceLockTest, LaterProcessesAreRefusedUntilTheHolderIsKilled) {
    Probe first(DataHome(), QStringLiteral("Vellorin"));
    ASSERT_EQ(first.NextLine(), "taken");
    EXPECT_EQ(Probe(DataHome(), QStringLiteral("Vellorin")).NextLine(), "refused");
    // A refused start leaves the holder's lock alone: a third start is refused too.
    EXPECT_EQ(Probe(DataHome(), QStringLiteral("Vellorin")).NextLine(), "refused");
    EXPECT_EQ(InstanceLock(QStringLiteral("Vellorin"), Folder()).State(),
              Status::HeldByAnotherProcess);
    // Another name is another guard.
    EXPECT_EQ(Probe(DataHome(), QStringLiteral("Other")).NextLine(), "taken");

    // The holder dies by SIGKILL with no chance to clean up, and a new process must still get the
    // lock afterwards.
    first.Kill();
    Probe next(DataHome(), QStringLiteral("Vellorin"));
    EXPECT_EQ(next.NextLine(), "taken");
    next.Kill();
}

TEST_F(InstanceLockTest, ChildProcessesOfTheHolderDoNotKeepTheLock) {
    Probe holder(DataHome(), QStringLiteral("Vellorin"), true);
    const QString childLine = holder.NextLine();
    ASSERT_TRUE(childLine.startsWith(QStringLiteral("child "))) << childLine.toStdString();
    // mid(6) skips "child ", leaving the process id that the probe prints before "taken".
    const pid_t child = childLine.mid(6).toInt();
    ASSERT_EQ(holder.NextLine(), "taken");

    holder.Kill();
    // Signal 0 sends nothing and only tests that the process exists; the child was started after
    // the lock was taken, yet its survival must not keep the lock held.
    ASSERT_EQ(::kill(child, 0), 0) << "the child should outlive its parent";
    EXPECT_EQ(InstanceLock(QStringLiteral("Vellorin"), Folder()).State(), Status::Held);
    ::kill(child, SIGKILL);
}

TEST_F(InstanceLockTest, ReleasedWhenTheObjectGoes) {
    auto lock = std::make_unique<InstanceLock>(QStringLiteral("Vellorin"), Folder());
    ASSERT_EQ(lock->State(), Status::Held);
    // A second object in the same process is refused too, not only other processes.
    EXPECT_TRUE(InstanceLock(QStringLiteral("Vellorin"), Folder()).HeldByAnotherProcess());
    lock.reset();
    EXPECT_EQ(InstanceLock(QStringLiteral("Vellorin"), Folder()).State(), Status::Held);
}

TEST_F(InstanceLockTest, TheLockLivesInAFolderOnlyItsUserCanWrite) {
    // A new folder is private, and so is the lock file.
    {
        InstanceLock lock(QStringLiteral("Vellorin"), Folder());
        ASSERT_EQ(lock.State(), Status::Held) << lock.ErrorString().toStdString();
        EXPECT_EQ(lock.FilePath(), Folder() + QStringLiteral("/Vellorin.lock"));
        EXPECT_EQ(Mode(Folder()), 0700u);
        EXPECT_EQ(Mode(lock.FilePath()), 0600u);
    }
    // An existing folder that others may write in is closed to them first.
    ASSERT_EQ(chmod(QFile::encodeName(Folder()).constData(), 0777), 0);
    {
        InstanceLock lock(QStringLiteral("Vellorin"), Folder());
        EXPECT_EQ(lock.State(), Status::Held);
        // 0777 without the group and other write bits is 0755: those two bits are taken away while
        // read and execute stay.
        EXPECT_EQ(Mode(Folder()), 0755u);
    }
}

TEST_F(InstanceLockTest, FoldersAndFilesThatAreNotOursAreNotUsed) {
    struct Case {
        const char* name;
        bool needsRoot; // to give a folder away
        void (*prepare)(const QString& folder);
    };
    const Case cases[] = {
        {"folder of another user", true,
         [](const QString& folder) {
             QDir().mkpath(folder);
             ASSERT_EQ(chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
         }},
        {"lock file is a symbolic link", false,
         [](const QString& folder) {
             QDir().mkpath(folder);
             // The link points at DataHome()/elsewhere, which each case then expects not to exist,
             // so the lock must not create a file through the link.
             QFile::link(folder + QStringLiteral("/../elsewhere"),
                         folder + QStringLiteral("/Vellorin.lock"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && geteuid() != 0)
            continue;
        // Each case starts from an empty data home, so nothing one case made is seen by the next.
        QDir(DataHome()).removeRecursively();
        c.prepare(Folder());
        InstanceLock lock(QStringLiteral("Vellorin"), Folder());
        EXPECT_EQ(lock.State(), Status::Unavailable);
        EXPECT_FALSE(lock.ErrorString().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(DataHome() + QStringLiteral("/elsewhere")));
    }
    // An empty folder path is refused as well.
    EXPECT_EQ(InstanceLock(QStringLiteral("Vellorin"), QString()).State(), Status::Unavailable);
}
