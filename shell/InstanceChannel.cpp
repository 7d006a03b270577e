#include "InstanceChannel.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace vellorin {

namespace {

// A path longer than this is no path at all, but a peer that means harm or a fault.
constexpr qint64 MaxMessage = 64 * 1024;

} // namespace

QString InstanceChannel::SocketPath(const QString& lockFilePath) {
    const QFileInfo lock(lockFilePath);
    return lock.dir().filePath(lock.completeBaseName() + QStringLiteral(".socket"));
}

InstanceChannel::InstanceChannel(const QString& socketPath, QObject* parent)
    : QObject(parent), mServer(new QLocalServer(this)) {
    mServer->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the holder of the lock gets here, so a socket already there is stale.
    QLocalServer::removeServer(socketPath);
    if (mServer->listen(socketPath)) {
        connect(mServer, &QLocalServer::newConnection, this, &InstanceChannel::Accept);
    }
}

bool InstanceChannel::Listening() const {
    return mServer->isListening();
}

void InstanceChannel::Accept() {
    while (QLocalSocket* socket = mServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > MaxMessage) {
                socket->abort();
                return;
            }
            if (!socket->canReadLine()) {
                return;
            }
            const QString path = QString::fromUtf8(socket->readLine()).trimmed();
            socket->write("ok\n");
            socket->flush();
            if (!path.isEmpty()) {
                // The window may ask about unsaved edits before it opens the file, in an
                // event loop of its own; that must not run inside this socket's signal,
                // since the sender goes once it has its answer and the socket with it.
                QMetaObject::invokeMethod(
                    this, [this, path] { emit FileReceived(path); }, Qt::QueuedConnection);
            }
        });
    }
}

bool InstanceChannel::Send(const QString& socketPath, const QString& file, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    socket.write(file.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(timeoutMs)) {
        return false;
    }
    // The reply says the running window has the path, so this process may end.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs)) {
            return false;
        }
    }
    return socket.readLine().startsWith("ok");
}

} // namespace vellorin
