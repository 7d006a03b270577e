#include "SourceEncoding.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace vellorin {

namespace {

// A leading byte-order mark is text like any other here.
constexpr auto Flags =
    QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

} // namespace

SourceEncoding SourceEncoding::DecodeInto(std::string_view bytes, QString& text) {
    const QByteArrayView view(bytes.data(), bytes.size());
    QStringDecoder decoder(QStringConverter::Utf8, Flags);
    text = decoder.decode(view);
    if (!decoder.hasError()) {
        return SourceEncoding(true);
    }
    text = QString::fromLatin1(view);
    return SourceEncoding(false);
}

SourceEncoding SourceEncoding::Of(std::string_view bytes) {
    return SourceEncoding(QByteArrayView(bytes.data(), bytes.size()).isValidUtf8());
}

QString SourceEncoding::Decode(std::string_view bytes) const {
    const QByteArrayView view(bytes.data(), bytes.size());
    if (mUtf8) {
        QStringDecoder decoder(QStringConverter::Utf8, Flags);
        return decoder.decode(view);
    }
    return QString::fromLatin1(view);
}

QByteArray SourceEncoding::Encode(const QString& text) const {
    const bool fitsLatin1 =
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
    if (mUtf8 || !fitsLatin1) {
        QStringEncoder encoder(QStringConverter::Utf8, Flags);
        return encoder.encode(text);
    }
    return text.toLatin1();
}

} // namespace vellorin
