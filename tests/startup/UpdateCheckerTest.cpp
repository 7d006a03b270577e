// The update check against a server of the test's own, and against addresses that fail.

#include "UpdateChecker.h"
#include "LocalHttpServer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using vellorin::UpdateChecker;

namespace {

// A missing file, or text that is not a JSON object, gives an empty object, whose lookups then
// fail the expectations.
QJsonObject ReadState(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

class UpdateCheckerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mDir.isValid()); }

    // Runs one check of `url` and returns the recorded outcome. Before that it makes
    // sure Execute came back with nothing recorded yet: the answer can only arrive once
    // the event loop runs again, so a check that waited for it would have failed here.
    QJsonObject Check(const QUrl& url, int timeoutMs = 10000) {
        // A state folder of its own for every check.
        const QString folder = mDir.filePath(QString::number(++mChecks));
        QDir().mkpath(folder);
        UpdateChecker checker(folder);
        checker.ServerPublicRSAKey = UpdateChecker::BuiltInServerPublicRSAKey();
        checker.UpdateURL = url.toString();
        checker.TimeoutMs = timeoutMs;
        QSignalSpy finished(&checker, &UpdateChecker::Finished);
        checker.Execute();
        EXPECT_FALSE(QFileInfo::exists(checker.StateFile()));
        EXPECT_EQ(finished.count(), 0);
        // wait runs the event loop for up to 20 seconds, and only then can the local server, on
        // this same thread, answer.
        EXPECT_TRUE(finished.wait(20000));
        return ReadState(checker.StateFile());
    }

private:
    QTemporaryDir mDir;
    int mChecks = 0;
};

} // namespace

TEST_F(UpdateCheckerTest, RecordsTheVersionTheServerOffers) {
    LocalHttpServer server(
        LocalHttpServer::Behaviour::Answer,
        LocalHttpServer::HttpResponse(
            200, "<html><body><p>Vellorin Version 2.4.1 is out.</p></body></html>"));
    // One second of slack: CheckedAt must be no earlier than a second before the check began.
    const auto before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const QJsonObject state = Check(server.Url());

    // The request line must carry the URL's path and HTTP/1.1, with the headers after it.
    EXPECT_TRUE(server.Request().startsWith("GET /Vellorin/UpdateInformation.html HTTP/1.1\r\n"))
        << server.Request().toStdString();
    EXPECT_EQ(state[QStringLiteral("Outcome")].toString(), "ok");
    EXPECT_EQ(state[QStringLiteral("HTTPStatus")].toInt(), 200);
    EXPECT_EQ(state[QStringLiteral("OfferedVersion")].toString(), "2.4.1");
    EXPECT_EQ(state[QStringLiteral("URL")].toString(), server.Url().toString());
    const auto checkedAt =
        QDateTime::fromString(state[QStringLiteral("CheckedAt")].toString(), Qt::ISODateWithMs);
    EXPECT_TRUE(checkedAt.isValid());
    EXPECT_GE(checkedAt, before);
}

TEST_F(UpdateCheckerTest, FailuresAreRecordedWithoutAVersion) {
    struct Case {
        const char* name;
        std::optional<LocalHttpServer::Behaviour> behaviour; // none: nobody listens
        QByteArray response;
        const char* outcome;
        int httpStatus;
    };
    // Failures with an HTTP response record its status, and the others record 0. The 200000-byte
    // page fails even with status 200 and a version in it; only the silent server, cut off by the
    // 500 ms limit passed below, is a timeout.
    const Case cases[] = {
        {"not found", LocalHttpServer::Behaviour::Answer,
         LocalHttpServer::HttpResponse(404, "Version 9.9.9"), "failed", 404},
        {"server error", LocalHttpServer::Behaviour::Answer,
         LocalHttpServer::HttpResponse(500, "Version 9.9.9"), "failed", 500},
        {"page far too large", LocalHttpServer::Behaviour::Answer,
         LocalHttpServer::HttpResponse(200, "Version 9.9.9 " + QByteArray(200000, 'x')), "failed",
         200},
        {"connection closed at once", LocalHttpServer::Behaviour::CloseAtOnce, {}, "failed", 0},
        {"server never answers", LocalHttpServer::Behaviour::StaySilent, {}, "timeout", 0},
        {"nobody listens", std::nullopt, {}, "failed", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QUrl url;
        // The server lives in the optional until the iteration ends, so it is still listening
        // throughout the check.
        std::optional<LocalHttpServer> server;
        if (c.behaviour) {
            server.emplace(*c.behaviour, c.response);
            url = server->Url();
        } else {
            // The temporary server is destroyed at the end of this statement, leaving a URL whose
            // port had a listener a moment before.
            url = LocalHttpServer(LocalHttpServer::Behaviour::StaySilent).Url(); // port now free
        }
        const QJsonObject state = Check(url, 500);
        EXPECT_EQ(state[QStringLiteral("Outcome")].toString(), c.outcome);
        EXPECT_EQ(state[QStringLiteral("HTTPStatus")].toInt(), c.httpStatus);
        // No failure may record a version, even where the page text holds one.
        EXPECT_FALSE(state.contains(QStringLiteral("OfferedVersion")));
        EXPECT_FALSE(state[QStringLiteral("Error")].toString().isEmpty());
    }
}

TEST_F(UpdateCheckerTest, AddressesThatCannotBeRequestedFailAfterExecuteReturns) {
    // An empty string, free text and an unknown scheme; Check still requires that nothing is
    // recorded before Execute returns.
    for (const char* url : {"", "not an address", "ftp-ish://127.0.0.1/x"}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(Check(QUrl(QString::fromUtf8(url)))[QStringLiteral("Outcome")].toString(),
                  "failed");
    }
}

TEST(UpdateCheckerVersion, FirstVersionNumberInThePage) {
    // A version needs the word version in any case, a separator, then at least two dot-separated
    // numbers; a suffix such as -beta is left off, the first match wins, and Subversion does not
    // count as the word.
    const std::pair<const char*, const char*> cases[] = {
        {"<p>Version 2.4.0</p>", "2.4.0"},
        {"version: 2.4", "2.4"},
        {"VERSION=10.0.1.7", "10.0.1.7"},
        {"Version 2.4.0-beta, then Version 3.0.0", "2.4.0"},
        {"Version 2 only", ""},
        {"Subversion 1.14.2", ""},
        {"no number here", ""},
        {"", ""},
    };
    for (const auto& [page, version] : cases)
        EXPECT_EQ(UpdateChecker::OfferedVersion(page).toStdString(), version) << page;
}

TEST(UpdateCheck, MakesTheStateFolderAndChecksTheBuiltInAddressInTheBackground) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    const QString stateFile = dir.filePath(QStringLiteral("Vellorin/UpdateCheck.json"));

    // The folder must exist as soon as UpdateCheck returns, while the state file is written later
    // by the background check.
    vellorin::UpdateCheck(QStringLiteral("Vellorin"));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("Vellorin"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(stateFile));
    // The built-in address names a host that never resolves.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(stateFile); }, 30000));
    const QJsonObject state = ReadState(stateFile);
    EXPECT_EQ(state[QStringLiteral("URL")].toString(), VELLORIN_UPDATE_URL);
    EXPECT_FALSE(state[QStringLiteral("Outcome")].toString().isEmpty());

    // XDG_DATA_HOME is restored, or unset again if it was unset, so later tests in this process
    // see the old value.
    if (oldDataHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldDataHome);
}
