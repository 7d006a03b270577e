#pragma once
// Every preferences test runs against its own temporary data folder; HOME and the XDG
// data home point there too, so nothing can reach the real user's files.

#include "DorvatPrefs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

class PrefsFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        mOldHome = qgetenv("HOME");
        mOldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", QFile::encodeName(mDir.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(Data()));
    }

    void TearDown() override {
        qputenv("HOME", mOldHome);
        if (mOldDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", mOldDataHome);
    }

    // The data folder the stores of a test use.
    QString Data() const { return mDir.filePath(QStringLiteral("share")); }

    // A store for "Vellorin.exe", i.e. <data>/Vellorin/Vellorin.prefs.
    vellorin::DorvatPrefs Store() const {
        return vellorin::DorvatPrefs(Data(), QStringLiteral("Vellorin.exe"));
    }

    QString PrefsFile() const { return Data() + QStringLiteral("/Vellorin/Vellorin.prefs"); }

    static std::string ReadFile(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return "<unreadable>";
        return file.readAll().toStdString();
    }

    static void WriteFile(const QString& path, const std::string& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
    }

private:
    QTemporaryDir mDir;
    QByteArray mOldHome;
    QByteArray mOldDataHome;
};
