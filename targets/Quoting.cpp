/*
 * Turns model text and numbers into Python or C literals, comments and identifiers, and cuts text
 * to a length counted in UTF-16 units. Each text function decodes its UTF-8 input one code point
 * at a time with utf8::Decode and treats invalid sequences as U+FFFD, so bad input still yields
 * valid source text. Identifiers keeps the set of names already reserved or given out, so each
 * call to Make returns a name not returned before.
 */
#include "Quoting.h"

#include "Utf8.h"

#include <array>
#include <charconv>
#include <cmath>

namespace vellorin::targets {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Code points above the Basic Multilingual Plane take a surrogate pair; an invalid sequence counts
// as one unit because it becomes U+FFFD.
std::size_t Utf16Units(char32_t c) {
    return c >= 0x10000 && c != utf8::Invalid ? 2 : 1;
}

// Characters written as escapes although a literal could hold them: they are invisible, or
// an editor or a reader may take them for the end of a line.
bool Invisible(char32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
           c == 0xFEFF || c == 0xFFFE || c == 0xFFFF;
}

// Writes exactly `digits` lowercase hex digits; for example, value 0x1b with 2 digits gives "1b".
void AppendHex(std::string& out, std::uint32_t value, int digits) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out += kHex[(value >> shift) & 0xF];
    }
}

// Always writes three octal digits, so byte 0x0a gives \012 and a digit that follows in the text
// cannot be read into the escape.
void AppendOctalByte(std::string& out, unsigned char byte) {
    out += '\\';
    out += static_cast<char>('0' + ((byte >> 6) & 7));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
}

const std::array<std::string_view, 35> kPythonKeywords = {
    "False", "None",     "True",  "and",    "as",   "assert", "async",  "await",    "break",
    "class", "continue", "def",   "del",    "elif", "else",   "except", "finally",  "for",
    "from",  "global",   "if",    "import", "in",   "is",     "lambda", "nonlocal", "not",
    "or",    "pass",     "raise", "return", "try",  "while",  "with",   "yield"};

const std::array<std::string_view, 37> kCKeywords = {
    "auto",     "break",  "case",   "char",     "const",     "continue", "default",  "do",
    "double",   "else",   "enum",   "extern",   "float",     "for",      "goto",     "if",
    "inline",   "int",    "long",   "register", "restrict",  "return",   "short",    "signed",
    "sizeof",   "static", "struct", "switch",   "typedef",   "union",    "unsigned", "void",
    "volatile", "while",  "_Bool",  "_Complex", "_Imaginary"};

// Names a reader expects to mean what the language or the library means by them.
const std::array<std::string_view, 14> kPythonReserved = {
    "sys", "xlsxwriter", "workbook", "worksheet", "output", "main",  "print",
    "len", "str",        "int",      "float",     "format", "range", "list"};
const std::array<std::string_view, 16> kCReserved = {
    "main", "argc",  "argv",  "workbook", "worksheet", "output", "printf", "exit",
    "NULL", "errno", "stdin", "stdout",   "stderr",    "bool",   "true",   "false"};

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

// For example, "a" followed by an emoji outside the Basic Multilingual Plane counts 3 units.
std::size_t Utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t length = 1;
        units += Utf16Units(utf8::Decode(text, pos, length));
        pos += length;
    }
    return units;
}

// Drops NUL characters, replaces invalid sequences, and stops before the first character that
// would pass the limit. For example, with limit 3, "ab" plus a two-unit emoji gives "ab" and sets
// *cut. cut may be null.
std::string CellText(std::string_view text, std::size_t limit, bool* cut) {
    std::string out;
    out.reserve(text.size());
    std::size_t units = 0;
    if (cut) {
        *cut = false;
    }
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t length = 1;
        char32_t c = utf8::Decode(text, pos, length);
        if (c == utf8::Invalid) {
            c = kReplacement;
        }
        if (c != 0) {
            if (units + Utf16Units(c) > limit) {
                if (cut) {
                    *cut = true;
                }
                break;
            }
            units += Utf16Units(c);
            if (c == kReplacement) {
                utf8::Append(out, c);
            } else {
                out.append(text.substr(pos, length));
            }
        }
        pos += length;
    }
    return out;
}

std::string QuoteText(Language language, std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    bool afterQuestion = false;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t length = 1;
        char32_t c = utf8::Decode(text, pos, length);
        const std::string_view raw = text.substr(pos, length);
        pos += length;
        if (c == utf8::Invalid) {
            c = kReplacement;
        }
        const bool question = c == '?';
        // NUL characters are dropped from the literal.
        if (c == 0) {
            afterQuestion = false;
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '?':
            out += language == Language::C && afterQuestion ? "\\?" : "?";
            break;
        default:
            if (Invisible(c)) {
                if (language == Language::Python) {
                    if (c < 0x100) {
                        out += "\\x";
                        AppendHex(out, c, 2);
                    } else {
                        out += "\\u";
                        AppendHex(out, c, 4);
                    }
                } else {
                    std::string bytes;
                    utf8::Append(bytes, c);
                    for (char b : bytes) {
                        AppendOctalByte(out, static_cast<unsigned char>(b));
                    }
                }
            } else if (c == kReplacement) {
                utf8::Append(out, c);
            } else {
                out += raw;
            }
        }
        afterQuestion = question;
    }
    out += '"';
    return out;
}

// Returns an empty string for infinities and NaN, which have no literal, and leaves the choice of
// what to write to the caller.
std::string NumberLiteral(Language language, double value) {
    if (!std::isfinite(value)) {
        return {};
    }
    if (value == 0) {
        // Negative zero keeps its sign as -0.0, since the integer literal -0 would read as plain
        // zero.
        return std::signbit(value) ? "-0.0" : "0";
    }
    char text[64];
    // to_chars gives the shortest text that reads back as the same double, such as 0.1 or 1e+20;
    // any text with an exponent counts as not a plain integer.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    std::string out(text, end);
    const bool plainInteger = out.find_first_of(".e") == std::string::npos;
    // An integer literal of more than nine digits may not fit C's int; a float one always
    // reads as the double.
    if (plainInteger && out.size() > (value < 0 ? 10u : 9u) && language == Language::C) {
        out += ".0";
    }
    return out;
}

std::string CommentText(Language language, std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t length = 1;
        char32_t c = utf8::Decode(text, pos, length);
        const std::string_view raw = text.substr(pos, length);
        pos += length;
        if (c == utf8::Invalid) {
            utf8::Append(out, kReplacement);
        } else if (Invisible(c)) {
            out += ' ';
        } else if (language == Language::C && c == '/' && !out.empty() && out.back() == '*') {
            out += " /";
        } else if (language == Language::C && c == '?' && !out.empty() && out.back() == '?') {
            out += " ?";
        } else if (c == '\\' && pos == text.size()) {
            out += "\\ "; // a backslash ending a line would continue a C comment
        } else {
            out += raw;
        }
    }
    return out;
}

bool IsKeyword(Language language, std::string_view word) {
    if (language == Language::Python) {
        for (std::string_view keyword : kPythonKeywords) {
            if (keyword == word) {
                return true;
            }
        }
        return false;
    }
    for (std::string_view keyword : kCKeywords) {
        if (keyword == word) {
            return true;
        }
    }
    return false;
}

// Library and program names are reserved up front, so no generated name can clash with them.
Identifiers::Identifiers(Language language) : mLanguage(language) {
    if (language == Language::Python) {
        for (std::string_view name : kPythonReserved) {
            Reserve(name);
        }
    } else {
        for (std::string_view name : kCReserved) {
            Reserve(name);
        }
    }
}

void Identifiers::Reserve(std::string_view name) {
    mTaken.emplace(name);
}

// For example, "Bold Centre" gives "bold_centre" and a second such call gives "bold_centre_2". "12
// pt" with fallback "fmt" gives "fmt_12_pt".
std::string Identifiers::Make(std::string_view description, std::string_view fallback) {
    // C guarantees 31 significant characters for names seen by the linker and 63 inside a
    // file; names stay well inside, with room for a number.
    constexpr std::size_t kMaxLength = 40;
    std::string name;
    // Letters and digits are kept and lowercased, and each run of other characters becomes one
    // underscore.
    for (std::size_t i = 0; i < description.size(); ++i) {
        const char c = description[i];
        if (IsAsciiLetter(c) || IsAsciiDigit(c)) {
            name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
        if (name.size() >= kMaxLength) {
            // Cut at the end of a word, not inside one.
            const bool midWord = i + 1 < description.size() && (IsAsciiLetter(description[i + 1]) ||
                                                                IsAsciiDigit(description[i + 1]));
            const std::size_t underscore = name.rfind('_');
            // When the limit falls inside a word, the name is trimmed back to its last underscore,
            // unless it has none.
            if (midWord && underscore != std::string::npos && underscore > 0) {
                name.resize(underscore);
            }
            break;
        }
    }
    while (!name.empty() && name.back() == '_') {
        name.pop_back();
    }
    // A name must start with a letter. The fallback, stripped to letters, digits and underscores,
    // goes in front, or "item" is used when that fallback does not start with a letter.
    if (name.empty() || IsAsciiDigit(name.front())) {
        std::string start;
        for (char c : fallback) {
            if (IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_') {
                start += c;
            }
        }
        if (start.empty() || !IsAsciiLetter(start.front())) {
            start = "item";
        }
        name = name.empty() ? start : start + "_" + name;
    }
    std::string candidate = name;
    // Numbers from 2 upward are tried until the name is neither a keyword nor already taken.
    for (int number = 2; IsKeyword(mLanguage, candidate) || mTaken.count(candidate) != 0;
         ++number) {
        candidate = name + "_" + std::to_string(number);
    }
    mTaken.insert(candidate);
    return candidate;
}

} // namespace vellorin::targets
