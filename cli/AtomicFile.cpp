/*
 * Writes through a stdio stream, either into a temporary file made by mkstemp beside the target,
 * or directly into an existing target that is neither a regular file nor a directory. Commit
 * flushes the stream, syncs a temporary file to disk, closes it and renames it over the target;
 * any failure throws WriteError through Fail. Without a successful Commit, the destructor closes
 * the stream and removes the temporary file.
 */
#include "AtomicFile.h"

#include "FileDescriptor.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace vellorin::cli {

AtomicFile::AtomicFile(std::string path) : mPath(std::move(path)) {
    struct stat info {};
    const bool exists = ::stat(mPath.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        Fail("it is a directory");
    }
    if (exists && !S_ISREG(info.st_mode)) {
        mFile = std::fopen(mPath.c_str(), "wb");
        if (mFile == nullptr) {
            Fail(std::strerror(errno));
        }
        return;
    }
    // mkstemp replaces the six X's in place, so after the call mTempPath holds the real name.
    mTempPath = mPath + ".XXXXXX";
    FileDescriptor fd(::mkstemp(mTempPath.data()));
    if (!fd.IsOpen()) {
        // errno is saved before clear and strerror run, so the reported reason is the one from
        // mkstemp.
        const int error = errno;
        mTempPath.clear();
        Fail(std::strerror(error));
    }
    // Keep the permissions of the file being replaced; a new file gets the usual ones.
    mode_t mode = 0666;
    if (exists) {
        mode = info.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, so it is set to 0 and restored at once.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    ::fchmod(fd.Get(), mode);
    mFile = ::fdopen(fd.Get(), "wb");
    if (mFile == nullptr) {
        Fail(std::strerror(errno));
    }
    // The descriptor is released only once fdopen has succeeded, so fclose is then the only thing
    // that closes it.
    fd.Release(); // the stream owns it now
}

AtomicFile::~AtomicFile() {
    if (mFile != nullptr) {
        std::fclose(mFile);
    }
    if (!mCommitted && !mTempPath.empty()) {
        ::unlink(mTempPath.c_str());
    }
}

void AtomicFile::Fail(const std::string& reason) {
    throw WriteError("cannot write \"" + mPath + "\": " + reason);
}

void AtomicFile::Write(std::string_view bytes) {
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), mFile) != bytes.size()) {
        Fail(std::strerror(errno));
    }
}

void AtomicFile::Commit() {
    std::FILE* file = mFile;
    // mFile is cleared first, so the destructor never closes the stream a second time, even if
    // Commit throws.
    mFile = nullptr;
    bool ok = std::fflush(file) == 0;
    int error = errno;
    if (ok && !mTempPath.empty() && ::fsync(::fileno(file)) != 0) {
        ok = false;
        error = errno;
    }
    // A close failure is reported only if no earlier step failed, so the first error is the one
    // shown.
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        Fail(std::strerror(error));
    }
    // The rename replaces the target only after the data is flushed and synced, so a failure
    // before this point leaves the old file as it was.
    if (!mTempPath.empty() && std::rename(mTempPath.c_str(), mPath.c_str()) != 0) {
        Fail(std::strerror(errno));
    }
    mCommitted = true;
}

} // namespace vellorin::cli
