#pragma once
// Per-user settings: typed values filed under a header and a key, kept as one JSON
// document in <application-data folder>/<AppName>/<AppName>.prefs.

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace vellorin {

class DorvatPrefs {
public:
    // The running executable's name and the platform's per-user data folder
    // (the XDG data home on Linux).
    DorvatPrefs();
    // The same store for a given data folder and executable file name; tests use it to
    // keep to a temporary folder.
    DorvatPrefs(const QString& dataFolder, const QString& executableFileName);

    // The executable's file name without one trailing ".exe", ".app" or ".debug"
    // (any letter case); a name without a dot is used whole.
    static std::string AppNameFor(std::string_view executableFileName);

    const std::string& AppName() const { return mAppName; }
    const QString& FilePath() const { return mFile; }
    // Why the file that was there could not be read when the store was made (empty
    // when it was read, or when there was none). The store then starts empty.
    const QString& LoadError() const { return mLoadError; }

    // Read forms: the default when the application object, the header or the key is
    // missing, or the item holds another type. Integer and floating-point items read
    // as each other (a floating-point value is cut toward zero); a value beyond the
    // 64-bit integer range reads as the default in IntegerValue.
    std::string StringValue(const std::string& header, const std::string& key,
                            const std::string& defaultValue) const;
    std::int64_t IntegerValue(const std::string& header, const std::string& key,
                              std::int64_t defaultValue) const;
    double DoubleValue(const std::string& header, const std::string& key,
                       double defaultValue) const;
    bool BooleanValue(const std::string& header, const std::string& key, bool defaultValue) const;

    // Assign forms: set the item, creating the header and the item after the existing
    // ones when missing. Nothing is written to disk until SaveData.
    void SetStringValue(const std::string& header, const std::string& key,
                        const std::string& value);
    void SetIntegerValue(const std::string& header, const std::string& key, std::int64_t value);
    void SetDoubleValue(const std::string& header, const std::string& key, double value);
    void SetBooleanValue(const std::string& header, const std::string& key, bool value);

    // Missing links change nothing.
    void RemoveItem(const std::string& header, const std::string& key);
    void RemoveHeader(const std::string& header);

    // Replaces the file atomically. Throws std::runtime_error when it cannot be written;
    // the previous file and the document in memory are then unchanged.
    void SaveData() const;
    // Replaces the document with the file's content. A file that is not a JSON object, or
    // one nested more than 64 levels deep, gives the empty document. Throws
    // std::runtime_error, leaving the document as it was, when the file cannot be read.
    void GetData();

    // The document as SaveData writes it.
    std::string FormattedText() const;

private:
    using Json = nlohmann::ordered_json;

    const Json* FindItem(const std::string& header, const std::string& key) const;
    Json& ItemSlot(const std::string& header, const std::string& key);
    Json* FindHeader(const std::string& header);
    void ResetDocument();

    std::string mAppName;
    Json mStruct;
    QString mFile;
    QString mLoadError;
};

} // namespace vellorin
