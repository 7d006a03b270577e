#include "DorvatPrefs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace vellorin {

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

QString RunningExecutableName() {
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Before the application object exists (tools, tests) Linux still knows the file.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).fileName();
}

[[noreturn]] void Fail(const char* what, const QString& path, const QString& reason) {
    throw std::runtime_error(std::string(what) + " " + path.toStdString() + ": " +
                             reason.toStdString());
}

} // namespace

DorvatPrefs::DorvatPrefs()
    : DorvatPrefs(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                  RunningExecutableName()) {}

DorvatPrefs::DorvatPrefs(const QString& dataFolder, const QString& executableFileName)
    : mAppName(AppNameFor(executableFileName.toStdString())) {
    ResetDocument();
    const QString appName = QString::fromStdString(mAppName);
    const QString folder = QDir(dataFolder).filePath(appName);
    // A folder that cannot be made shows up later, as a failing SaveData.
    QDir().mkpath(folder);
    mFile = QDir(folder).filePath(appName + QStringLiteral(".prefs"));
    if (!QFileInfo::exists(mFile))
        return;
    // A start never fails because of this file: an unreadable one is noted and the
    // store starts empty.
    try {
        GetData();
    } catch (const std::runtime_error& e) {
        mLoadError = QString::fromStdString(e.what());
        ResetDocument();
    }
}

std::string DorvatPrefs::AppNameFor(std::string_view executableFileName) {
    const auto dot = executableFileName.rfind('.');
    if (dot == std::string_view::npos)
        return std::string(executableFileName);
    const std::string_view last = executableFileName.substr(dot + 1);
    for (std::string_view dropped : {"exe", "app", "debug"}) {
        if (EqualsIgnoringCase(last, dropped))
            return std::string(executableFileName.substr(0, dot));
    }
    return std::string(executableFileName);
}

void DorvatPrefs::ResetDocument() {
    mStruct = Json::object();
    mStruct[mAppName] = Json::object();
}

const DorvatPrefs::Json* DorvatPrefs::FindItem(const std::string& header,
                                               const std::string& key) const {
    const auto app = mStruct.find(mAppName);
    if (app == mStruct.end() || !app->is_object())
        return nullptr;
    const auto head = app->find(header);
    if (head == app->end() || !head->is_object())
        return nullptr;
    const auto item = head->find(key);
    return item == head->end() ? nullptr : &*item;
}

DorvatPrefs::Json* DorvatPrefs::FindHeader(const std::string& header) {
    const auto app = mStruct.find(mAppName);
    if (app == mStruct.end() || !app->is_object())
        return nullptr;
    const auto head = app->find(header);
    return head == app->end() || !head->is_object() ? nullptr : &*head;
}

DorvatPrefs::Json& DorvatPrefs::ItemSlot(const std::string& header, const std::string& key) {
    // A document written by something else may lack the application object or hold
    // another type in its place; the assignment then makes the object it needs.
    Json& app = mStruct[mAppName];
    if (!app.is_object())
        app = Json::object();
    Json& head = app[header];
    if (!head.is_object())
        head = Json::object();
    return head[key];
}

std::string DorvatPrefs::StringValue(const std::string& header, const std::string& key,
                                     const std::string& defaultValue) const {
    const Json* item = FindItem(header, key);
    return item && item->is_string() ? item->get<std::string>() : defaultValue;
}

std::int64_t DorvatPrefs::IntegerValue(const std::string& header, const std::string& key,
                                       std::int64_t defaultValue) const {
    const Json* item = FindItem(header, key);
    if (!item)
        return defaultValue;
    if (item->is_number_unsigned()) {
        const auto value = item->get<std::uint64_t>();
        return value > std::uint64_t(std::numeric_limits<std::int64_t>::max())
                   ? defaultValue
                   : std::int64_t(value);
    }
    if (item->is_number_integer())
        return item->get<std::int64_t>();
    if (item->is_number_float()) {
        const double value = std::trunc(item->get<double>());
        // 2^63 itself does not fit; -2^63 does.
        constexpr double limit = 9223372036854775808.0;
        return std::isfinite(value) && value >= -limit && value < limit ? std::int64_t(value)
                                                                        : defaultValue;
    }
    return defaultValue;
}

double DorvatPrefs::DoubleValue(const std::string& header, const std::string& key,
                                double defaultValue) const {
    const Json* item = FindItem(header, key);
    return item && item->is_number() ? item->get<double>() : defaultValue;
}

bool DorvatPrefs::BooleanValue(const std::string& header, const std::string& key,
                               bool defaultValue) const {
    const Json* item = FindItem(header, key);
    return item && item->is_boolean() ? item->get<bool>() : defaultValue;
}

void DorvatPrefs::SetStringValue(const std::string& header, const std::string& key,
                                 const std::string& value) {
    ItemSlot(header, key) = value;
}

void DorvatPrefs::SetIntegerValue(const std::string& header, const std::string& key,
                                  std::int64_t value) {
    ItemSlot(header, key) = value;
}

void DorvatPrefs::SetDoubleValue(const std::string& header, const std::string& key, double value) {
    ItemSlot(header, key) = value;
}

void DorvatPrefs::SetBooleanValue(const std::string& header, const std::string& key, bool value) {
    ItemSlot(header, key) = value;
}

void DorvatPrefs::RemoveItem(const std::string& header, const std::string& key) {
    if (Json* head = FindHeader(header))
        head->erase(key);
}

void DorvatPrefs::RemoveHeader(const std::string& header) {
    if (FindHeader(header))
        mStruct[mAppName].erase(header);
}

std::string DorvatPrefs::FormattedText() const {
    // Text that is not valid UTF-8 is written with replacement characters rather than
    // making the save fail.
    return mStruct.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

void DorvatPrefs::SaveData() const {
    const std::string text = FormattedText();
    // The folder is made again in case it was removed while the program ran.
    QDir().mkpath(QFileInfo(mFile).path());
    QSaveFile file(mFile);
    // Unbuffered: a buffered QSaveFile flushes inside commit() and goes on to replace
    // the old file even when that flush wrote only part of the text.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        Fail("Cannot save the preferences to", mFile, file.errorString());
    if (file.write(text.data(), qint64(text.size())) != qint64(text.size()))
        Fail("Cannot save the preferences to", mFile, file.errorString());
    if (!file.commit())
        Fail("Cannot save the preferences to", mFile, file.errorString());
}

void DorvatPrefs::GetData() {
    QFile file(mFile);
    if (!file.open(QIODevice::ReadOnly))
        Fail("Cannot read the preferences from", mFile, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        Fail("Cannot read the preferences from", mFile, file.errorString());
    // Settings are three levels deep; a document nested far deeper is not ours, and
    // writing it back would need a stack as deep as its nesting.
    constexpr int kDeepest = 64;
    struct TooDeep {};
    Json parsed;
    try {
        parsed = Json::parse(
            bytes.begin(), bytes.end(),
            [](int depth, Json::parse_event_t, Json&) {
                if (depth > kDeepest)
                    throw TooDeep{};
                return true;
            },
            false);
    } catch (const TooDeep&) {
        parsed = Json(Json::value_t::discarded);
    }
    if (parsed.is_discarded() || !parsed.is_object()) {
        ResetDocument();
        return;
    }
    mStruct = std::move(parsed);
}

} // namespace vellorin
