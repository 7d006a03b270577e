/*
 * Listens on a localhost port chosen at listen time and treats every connection alike: CloseAtOnce
 * drops it unanswered, StaySilent only collects the request bytes, and Answer also writes the
 * stored response once a blank line ends the headers, then disconnects. HttpResponse builds such a
 * response with Content-Length and Connection: close; sockets delete themselves on disconnect.
 */
#include "LocalHttpServer.h"

#include <QTcpSocket>

LocalHttpServer::LocalHttpServer(Behaviour behaviour, QByteArray response)
    : mBehaviour(behaviour), mResponse(std::move(response)) {
    mServer.listen(QHostAddress::LocalHost);
    QObject::connect(&mServer, &QTcpServer::newConnection, &mServer, [this] { OnConnection(); });
}

QUrl LocalHttpServer::Url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/Vellorin/UpdateInformation.html")
                    .arg(mServer.serverPort()));
}

QByteArray LocalHttpServer::HttpResponse(int status, const QByteArray& body) {
    return "HTTP/1.1 " + QByteArray::number(status) + " Whatever\r\n" +
           "Content-Type: text/html\r\nConnection: close\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

void LocalHttpServer::OnConnection() {
    // Loops because one newConnection signal can stand for several pending sockets.
    while (QTcpSocket* socket = mServer.nextPendingConnection()) {
        if (mBehaviour == Behaviour::CloseAtOnce) {
            socket->close();
            socket->deleteLater();
            continue;
        }
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            mRequest += socket->readAll();
            if (mBehaviour == Behaviour::Answer && mRequest.contains("\r\n\r\n")) {
                socket->write(mResponse);
                socket->disconnectFromHost();
            }
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}
