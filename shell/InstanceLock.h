#pragma once
// The per-user single-instance guard: an exclusive flock on <folder>/<name>.lock, taken
// without waiting. The operating system drops it when the holding process ends, however
// it ends (even kill -9); the descriptor is close-on-exec, so child processes never
// inherit it.

#include "FileDescriptor.h"

#include <QString>

namespace vellorin {

class InstanceLock {
public:
    enum class Status {
        Held,                 // this object holds the lock
        HeldByAnotherProcess, // someone else holds it
        Unavailable,          // the lock file could not be set up (see ErrorString)
    };

    // Tries once to take the lock named `name` in the folder `name` of the user's
    // application-data folder (the XDG data home on Linux).
    explicit InstanceLock(const QString& name);
    // The same in a given folder, made (0700) when missing.
    InstanceLock(const QString& name, const QString& folder);
    // Releasing happens here or at process end.
    ~InstanceLock();

    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Status State() const { return mStatus; }
    bool HeldByAnotherProcess() const { return mStatus == Status::HeldByAnotherProcess; }
    const QString& FilePath() const { return mFilePath; }
    const QString& ErrorString() const { return mError; }

    // <application-data folder>/<name>; empty when the platform names no such folder.
    static QString DefaultFolder(const QString& name);

private:
    void Take(const QString& name, const QString& folder);

    FileDescriptor mFd;
    Status mStatus = Status::Unavailable;
    QString mFilePath;
    QString mError;
};

} // namespace vellorin
