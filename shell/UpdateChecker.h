#pragma once
// Asks the update server whether a newer release exists and notes the answer in the
// state folder. It only reads the update information page: nothing is downloaded,
// installed or run, and nothing is shown.

#include <QByteArray>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

namespace vellorin {

class UpdateChecker : public QObject {
    Q_OBJECT
public:
    explicit UpdateChecker(const QString& stateFolder, QObject* parent = nullptr);

    // The server's RSA public key (DER subject-public-key-info in hex). Nothing fetched
    // is ever trusted as code, so the key is only carried for the server's pairing.
    QString ServerPublicRSAKey;
    QString UpdateURL;
    // A check with no progress for this long gives up.
    int TimeoutMs = 10000;

    // Starts the request and returns at once; the outcome is written to StateFile()
    // when it arrives, and Finished is emitted after that.
    void Execute();

    QString StateFile() const;

    // The first "Version" followed by a dotted number in the page, e.g.
    // "Version 2.4.0" or "version: 2.4"; empty when there is none.
    static QString OfferedVersion(const QByteArray& page);

    // The build's settings for the real server.
    static QString BuiltInUpdateURL();
    static QString BuiltInServerPublicRSAKey();

signals:
    void Finished();

private:
    void OnReadyRead();
    void OnFinished();
    void Record(const QString& outcome, int httpStatus, const QString& error,
                const QString& version);

    QString mStateFolder;
    QNetworkAccessManager* mNetwork = nullptr;
    QNetworkReply* mReply = nullptr;
    QByteArray mPage;
    bool mTooLarge = false;
};

// Makes the folder `name` in the user's application-data folder, then starts a check
// of the built-in update address there. Returns at once; the checker deletes itself
// when done. Needs a running application object for the answer to arrive.
void UpdateCheck(const QString& name);

} // namespace vellorin
