#include "InstanceLock.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellorin {

namespace {

QString SystemError(const char* what, int error) {
    return QStringLiteral("%1: %2").arg(QString::fromUtf8(what),
                                        QString::fromLocal8Bit(std::strerror(error)));
}

// Opens the folder after making sure it is ours and that nobody else can write in it,
// so no other user can put a file of their own where the lock file belongs.
int OpenPrivateFolder(const QString& folder, QString& error) {
    QDir().mkpath(QFileInfo(folder).path());
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        error = SystemError("cannot make the lock folder", errno);
        return -1;
    }
    const int dirFd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        error = SystemError("cannot open the lock folder", errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(dirFd, &info) != 0 || info.st_uid != ::geteuid()) {
        error = QStringLiteral("the lock folder belongs to another user");
        ::close(dirFd);
        return -1;
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && ::fchmod(dirFd, info.st_mode & 07755) != 0) {
        error = SystemError("cannot close the lock folder to other users", errno);
        ::close(dirFd);
        return -1;
    }
    return dirFd;
}

} // namespace

InstanceLock::InstanceLock(const QString& name) : InstanceLock(name, DefaultFolder(name)) {}

InstanceLock::InstanceLock(const QString& name, const QString& folder) {
    if (folder.isEmpty()) {
        mError = QStringLiteral("no application-data folder");
        return;
    }
    Take(name, folder);
}

InstanceLock::~InstanceLock() {
    // Closing the descriptor drops the lock; the file stays, so that a process that has
    // just opened it never locks a file that is no longer in the folder.
    if (mFd >= 0)
        ::close(mFd);
}

QString InstanceLock::DefaultFolder(const QString& name) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : QDir(data).filePath(name);
}

void InstanceLock::Take(const QString& name, const QString& folder) {
    const QString fileName = name + QStringLiteral(".lock");
    mFilePath = QDir(folder).filePath(fileName);
    const int dirFd = OpenPrivateFolder(folder, mError);
    if (dirFd < 0)
        return;
    const int fd = ::openat(dirFd, QFile::encodeName(fileName).constData(),
                            O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    const int openError = errno;
    ::close(dirFd);
    if (fd < 0) {
        mError = SystemError("cannot open the lock file", openError);
        return;
    }
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        mFd = fd;
        mStatus = Status::Held;
        return;
    }
    const int lockError = errno;
    ::close(fd);
    if (lockError == EWOULDBLOCK) {
        mStatus = Status::HeldByAnotherProcess;
    } else {
        mError = SystemError("cannot lock the lock file", lockError);
    }
}

} // namespace vellorin
