#pragma once
// A one-trick HTTP server on 127.0.0.1 for the update checker's tests. It runs on the
// test's own thread, so it can only answer once the code under test returns to the
// event loop.

#include <QByteArray>
#include <QTcpServer>
#include <QUrl>

class LocalHttpServer {
public:
    enum class Behaviour {
        Answer,      // send Response once the request has arrived
        CloseAtOnce, // accept, then close without a word
        StaySilent,  // accept and never answer
    };

    explicit LocalHttpServer(Behaviour behaviour, QByteArray response = {});

    // http://127.0.0.1:<port>/Vellorin/UpdateInformation.html
    QUrl Url() const;
    // The request line and headers of the last request.
    const QByteArray& Request() const { return mRequest; }

    static QByteArray HttpResponse(int status, const QByteArray& body);

private:
    void OnConnection();

    Behaviour mBehaviour;
    QByteArray mResponse;
    QByteArray mRequest;
    QTcpServer mServer;
};
