#pragma once
// The byte encoding of the generated source as shown in the text area: UTF-8 when the
// bytes are valid UTF-8, Latin-1 otherwise (so that every byte survives). Encoding the
// shown text again gives back exactly the bytes it was decoded from.

#include <QByteArray>
#include <QString>

#include <string_view>

namespace vellorin {

class SourceEncoding {
public:
    SourceEncoding() = default;
    // Decodes `bytes` into `text` and returns the encoding that was used.
    static SourceEncoding DecodeInto(std::string_view bytes, QString& text);
    // The encoding DecodeInto would use, found without decoding.
    static SourceEncoding Of(std::string_view bytes);

    bool IsUtf8() const { return mUtf8; }
    // Decodes bytes in this encoding.
    QString Decode(std::string_view bytes) const;
    // Latin-1 text that the user extended beyond Latin-1 is written as UTF-8, so no
    // character the user typed is lost.
    QByteArray Encode(const QString& text) const;

private:
    explicit SourceEncoding(bool utf8) : mUtf8(utf8) {}
    bool mUtf8 = true;
};

} // namespace vellorin
