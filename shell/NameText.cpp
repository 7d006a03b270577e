#include "NameText.h"

namespace vellorin::NameText {

namespace {

// The character a reference at `at` (just after its "&") stands for, and its length up to
// and including the ";"; 0 when it is not a reference.
char32_t ReferenceAt(const QString& text, qsizetype at, qsizetype& length) {
    const qsizetype end = text.indexOf(QLatin1Char(';'), at);
    if (end < 0 || end - at > 10) {
        return 0;
    }
    const QStringView body = QStringView(text).mid(at, end - at);
    length = end - at + 1;
    static const struct {
        const char* Name;
        char32_t Character;
    } named[] = {{"amp", U'&'}, {"lt", U'<'}, {"gt", U'>'}, {"quot", U'"'}, {"apos", U'\''}};
    for (const auto& entry : named) {
        if (body == QLatin1String(entry.Name)) {
            return entry.Character;
        }
    }
    if (body.size() < 2 || body[0] != QLatin1Char('#')) {
        return 0;
    }
    const bool hex = body[1] == QLatin1Char('x') || body[1] == QLatin1Char('X');
    bool ok = false;
    const uint value = body.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
    // Only what may stand in a name: no NUL, no surrogate halves, nothing past Unicode.
    if (!ok || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    return static_cast<char32_t>(value);
}

} // namespace

QString Decoded(const QString& name) {
    if (!name.contains(QLatin1Char('&'))) {
        return name;
    }
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        qsizetype length = 0;
        const char32_t c =
            name[i] == QLatin1Char('&') ? ReferenceAt(name, i + 1, length) : char32_t{0};
        if (c == 0) {
            out += name[i];
            continue;
        }
        out += QString::fromUcs4(&c, 1);
        i += length;
    }
    return out;
}

QString FileNameSafe(QString name) {
    for (QChar& c : name) {
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() < 0x20) {
            c = QLatin1Char('_');
        }
    }
    return name;
}

} // namespace vellorin::NameText
