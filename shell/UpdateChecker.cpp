#include "UpdateChecker.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace vellorin {

namespace {

// The information page is small; anything bigger is not what we asked for.
constexpr qint64 MaxPageBytes = 64 * 1024;

} // namespace

UpdateChecker::UpdateChecker(const QString& stateFolder, QObject* parent)
    : QObject(parent), mStateFolder(stateFolder) {}

QString UpdateChecker::BuiltInUpdateURL() {
    return QStringLiteral(VELLORIN_UPDATE_URL);
}

QString UpdateChecker::BuiltInServerPublicRSAKey() {
    return QStringLiteral(VELLORIN_UPDATE_PUBLIC_KEY);
}

QString UpdateChecker::StateFile() const {
    return QDir(mStateFolder).filePath(QStringLiteral("UpdateCheck.json"));
}

QString UpdateChecker::OfferedVersion(const QByteArray& page) {
    static const QRegularExpression version(
        QStringLiteral("\\bversion\\s*[:=]?\\s*(\\d+(?:\\.\\d+){1,3})\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return version.match(QString::fromUtf8(page)).captured(1);
}

void UpdateChecker::Execute() {
    if (mReply)
        return;
    if (!mNetwork)
        mNetwork = new QNetworkAccessManager(this);
    mPage.clear();
    mTooLarge = false;
    QNetworkRequest request{QUrl(UpdateURL)};
    request.setTransferTimeout(TimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Vellorin/%1").arg(QCoreApplication::applicationVersion()));
    mReply = mNetwork->get(request);
    connect(mReply, &QNetworkReply::readyRead, this, &UpdateChecker::OnReadyRead);
    connect(mReply, &QNetworkReply::finished, this, &UpdateChecker::OnFinished);
}

void UpdateChecker::OnReadyRead() {
    mPage += mReply->read(MaxPageBytes + 1 - mPage.size());
    if (mPage.size() > MaxPageBytes) {
        mTooLarge = true;
        mReply->abort();
    }
}

void UpdateChecker::OnFinished() {
    QNetworkReply* reply = mReply;
    mReply = nullptr;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (mTooLarge) {
        Record(QStringLiteral("failed"), status, QStringLiteral("the page is too large"), {});
    } else if (reply->error() == QNetworkReply::OperationCanceledError) {
        // A transfer timeout ends the reply as cancelled.
        Record(QStringLiteral("timeout"), status, reply->errorString(), {});
    } else if (reply->error() != QNetworkReply::NoError) {
        Record(QStringLiteral("failed"), status, reply->errorString(), {});
    } else {
        mPage += reply->read(MaxPageBytes + 1 - mPage.size());
        Record(QStringLiteral("ok"), status, {}, OfferedVersion(mPage.left(MaxPageBytes)));
    }
    emit Finished();
}

void UpdateChecker::Record(const QString& outcome, int httpStatus, const QString& error,
                           const QString& version) {
    QJsonObject state;
    state[QStringLiteral("CheckedAt")] =
        QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    state[QStringLiteral("URL")] = UpdateURL;
    state[QStringLiteral("Outcome")] = outcome;
    if (httpStatus != 0)
        state[QStringLiteral("HTTPStatus")] = httpStatus;
    if (!error.isEmpty())
        state[QStringLiteral("Error")] = error;
    if (!version.isEmpty())
        state[QStringLiteral("OfferedVersion")] = version;
    // Nobody depends on this note, so a folder that cannot take it is not an error.
    QSaveFile file(StateFile());
    const QByteArray text = QJsonDocument(state).toJson();
    // Unbuffered, so that a short write is seen here rather than lost inside commit().
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(text) == text.size())
        file.commit();
}

void UpdateCheck(const QString& name) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return;
    const QString folder = QDir(data).filePath(name);
    if (!QDir().mkpath(folder))
        return;
    auto* checker = new UpdateChecker(folder, QCoreApplication::instance());
    checker->ServerPublicRSAKey = UpdateChecker::BuiltInServerPublicRSAKey();
    checker->UpdateURL = UpdateChecker::BuiltInUpdateURL();
    QObject::connect(checker, &UpdateChecker::Finished, checker, &QObject::deleteLater);
    checker->Execute();
}

} // namespace vellorin
