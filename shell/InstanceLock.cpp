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
#include <utility>

namespace vellorin {

namespace {

QString SystemError(const char* what, int error) {
    return QStringLiteral("%1: %2").arg(QString::fromUtf8(what),
                                        QString::fromLocal8Bit(std::strerror(error)));
}

// Opens the folder after making sure it is ours and that nobody else can write in it,
// so no other user can put a file of their own where the lock file belongs.
FileDescriptor OpenPrivateFolder(const QString& folder, QString& error) {
    QDir().mkpath(QFileInfo(folder).path());
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        error = SystemError("cannot make the lock folder", errno);
        return {};
    }
    FileDescriptor dirFd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dirFd.IsOpen()) {
        error = SystemError("cannot open the lock folder", errno);
        return {};
    }
    struct stat info {};
    if (::fstat(dirFd.Get(), &info) != 0 || info.st_uid != ::geteuid()) {
        error = QStringLiteral("the lock folder belongs to another user");
        return {};
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 &&
        ::fchmod(dirFd.Get(), info.st_mode & 07755) != 0) {
        error = SystemError("cannot close the lock folder to other users", errno);
        return {};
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

// Closing the descriptor (mFd) drops the lock; the file stays, so that a process that has
// just opened it never locks a file that is no longer in the folder.
InstanceLock::~InstanceLock() = default;

QString InstanceLock::DefaultFolder(const QString& name) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : QDir(data).filePath(name);
}

void InstanceLock::Take(const QString& name, const QString& folder) {
    const QString fileName = name + QStringLiteral(".lock");
    mFilePath = QDir(folder).filePath(fileName);
    FileDescriptor fd;
    int openError = 0;
    {
        const FileDescriptor dirFd = OpenPrivateFolder(folder, mError);
        if (!dirFd.IsOpen())
            return;
        fd.Reset(::openat(dirFd.Get(), QFile::encodeName(fileName).constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        openError = errno; // before closing the folder changes it
    }
    if (!fd.IsOpen()) {
        mError = SystemError("cannot open the lock file", openError);
        return;
    }
    int result;
    do {
        result = ::flock(fd.Get(), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        mFd = std::move(fd);
        mStatus = Status::Held;
        return;
    }
    const int lockError = errno;
    if (lockError == EWOULDBLOCK) {
        mStatus = Status::HeldByAnotherProcess;
    } else {
        mError = SystemError("cannot lock the lock file", lockError);
    }
}

} // namespace vellorin
