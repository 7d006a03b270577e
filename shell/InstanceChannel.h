#pragma once
// Lets a second start of the program hand a workbook to the running instance instead of
// opening a window of its own. The running instance listens on a local socket beside its
// single-instance lock file, in a folder only its user can write to; the socket itself
// accepts only that user.

#include <QObject>
#include <QString>

class QLocalServer;

namespace vellorin {

class InstanceChannel : public QObject {
    Q_OBJECT

public:
    // The socket that belongs to the lock file at `lockFilePath`.
    static QString SocketPath(const QString& lockFilePath);

    // Listens for files; a socket left behind by a process that died is replaced.
    explicit InstanceChannel(const QString& socketPath, QObject* parent = nullptr);
    bool Listening() const;

    // Sends `file` (an absolute path) to the instance listening at `socketPath`. True when
    // it was delivered.
    static bool Send(const QString& socketPath, const QString& file, int timeoutMs = 5000);

signals:
    void FileReceived(const QString& path);

private:
    void Accept();

    QLocalServer* mServer;
};

} // namespace vellorin
