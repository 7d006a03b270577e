/*
 * Serves shared code bytes to the clipboard as plain text in two formats and converts only when a
 * program asks. A QString request is decoded through the source encoding; any other type gets
 * UTF-8 bytes.
 */
#include "CodeMimeData.h"

namespace vellorin {

namespace {

const QString kPlain = QStringLiteral("text/plain");
const QString kUtf8 = QStringLiteral("text/plain;charset=utf-8");

} // namespace

CodeMimeData::CodeMimeData(std::shared_ptr<const std::string> bytes, SourceEncoding encoding)
    : mBytes(std::move(bytes)), mEncoding(encoding) {}

bool CodeMimeData::hasFormat(const QString& mimeType) const {
    return mimeType == kPlain || mimeType == kUtf8;
}

QStringList CodeMimeData::formats() const {
    return {kPlain, kUtf8};
}

QVariant CodeMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
    // Any format other than the two listed yields an empty QVariant.
    if (!hasFormat(mimeType)) {
        return {};
    }
    if (type.id() == QMetaType::QString) {
        return mEncoding.Decode(*mBytes);
    }
    // The bytes as UTF-8: generated code that is not UTF-8 is Latin-1, re-encoded here.
    if (mEncoding.IsUtf8()) {
        return QByteArray(mBytes->data(), static_cast<qsizetype>(mBytes->size()));
    }
    return mEncoding.Decode(*mBytes).toUtf8();
}

} // namespace vellorin
