/*
 * Walks markup text without building a tree. NextTag finds the next start, end or self-closing tag
 * with its name and attribute text, and FindEndTag searches forward for a named end tag. The
 * decoding helpers turn entity and character references into UTF-8, and the number readers give a
 * fallback instead of failing. The functions return positions into, or values read from, the views
 * they are given.
 */
#include "Markup.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace vellorin::model {

namespace {

// Characters that end a tag name; "<" is among them, so a name cut off by the next tag stops
// there.
bool IsNameEnd(char c) {
    return c == ' ' || c == '>' || c == '/' || c == '\t' || c == '\r' || c == '\n' || c == '<';
}

// Just past the end of what starts at `at` and closes with `close`, or the text's end.
std::size_t PastMarker(std::string_view text, std::size_t at, std::string_view close) {
    // A missing closer gives the text's size, so the caller's next search for "<" finds none and
    // the walk ends.
    const std::size_t found = text.find(close, at);
    return found == npos ? text.size() : found + close.size();
}

} // namespace

Tag NextTag(std::string_view text, std::size_t from) {
    Tag tag;
    // Steps over every "<!" and "<?" construct, each to its own closer, and stops at the first
    // other "<". A comment is searched for "-->" only from past "<!--", so "<!-->" does not close
    // itself.
    std::size_t at = FindByte(text, '<', from);
    while (at != npos) {
        const std::string_view rest = text.substr(at);
        if (rest.size() >= 2 && (rest[1] == '!' || rest[1] == '?')) {
            if (rest.starts_with("<!--")) {
                at = FindByte(text, '<', PastMarker(text, at + 4, "-->"));
            } else if (rest.starts_with("<![CDATA[")) {
                at = FindByte(text, '<', PastMarker(text, at + 9, "]]>"));
            } else if (rest[1] == '?') {
                at = FindByte(text, '<', PastMarker(text, at + 2, "?>"));
            } else {
                at = FindByte(text, '<', PastMarker(text, at + 2, ">"));
            }
            continue;
        }
        break;
    }
    // With no tag left, Kind stays End_Of_Text and At is the text's size, so a caller taking text
    // up to At still gets the trailing characters.
    if (at == npos) {
        tag.At = tag.End = text.size();
        return tag;
    }
    tag.At = at;
    std::size_t nameAt = at + 1;
    tag.Kind = TagKind::Start;
    if (nameAt < text.size() && text[nameAt] == '/') {
        tag.Kind = TagKind::End;
        ++nameAt;
    }
    std::size_t nameEnd = nameAt;
    while (nameEnd < text.size() && !IsNameEnd(text[nameEnd])) {
        ++nameEnd;
    }
    tag.Qualified = text.substr(nameAt, nameEnd - nameAt);
    tag.Local = LocalName(tag.Qualified);
    // The ">" that ends the tag, double-quoted values stepped over (Excel quotes every value
    // so, and escapes any ">" in it anyway); a quote never closed opens nothing.
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    std::size_t i = nameEnd;
    std::size_t close = npos;
    // For <c t="a>b"> the first hit is the opening quote, the step jumps past its partner after b,
    // and the next hit is the closing ">".
    while (i < text.size()) {
        const char* hit = simd::FindEither(begin + i, end, '>', '"');
        if (hit == end) {
            i = text.size();
            break;
        }
        const auto hitAt = static_cast<std::size_t>(hit - begin);
        if (*hit == '>') {
            close = hitAt;
            break;
        }
        const std::size_t quote = FindByte(text, '"', hitAt + 1);
        if (quote == npos) {
            close = FindByte(text, '>', hitAt + 1);
            if (close == npos) {
                i = text.size();
            }
            break;
        }
        i = quote + 1;
    }
    // Every path that reaches here leaves i at the text's size, so a tag never closed takes the
    // rest of the text and keeps its Start or End kind.
    if (close == npos) {
        tag.End = i;
        tag.Whole = text.substr(at, i - at);
        return tag;
    }
    tag.End = close + 1;
    std::size_t wholeEnd = close;
    // For <br/> the name stops at "/", the "/" sits just before ">", and Whole drops it, giving
    // "<br".
    if (tag.Kind == TagKind::Start && close > nameEnd && text[close - 1] == '/') {
        tag.Kind = TagKind::SelfClosing;
        --wholeEnd;
    } else if (tag.Kind == TagKind::Start && close == nameEnd && nameEnd > nameAt &&
               text[nameEnd - 1] == '/') {
        tag.Kind = TagKind::SelfClosing;
    }
    tag.Whole = text.substr(at, wholeEnd - at);
    return tag;
}

namespace {

// True when a start or end tag of a Row or Cell, prefixed or not, begins at `at`.
bool IsRowOrCellTag(std::string_view text, std::size_t at) {
    // The name is read for at most 16 characters and stops at a blank, ">", "/" or "<" but not at
    // a tab. Its local name is compared ignoring case, so "<ss:row" counts.
    std::size_t nameAt = at + 1;
    if (nameAt < text.size() && text[nameAt] == '/') {
        ++nameAt;
    }
    std::size_t nameEnd = nameAt;
    while (nameEnd < text.size() && nameEnd - nameAt < 16 && text[nameEnd] != ' ' &&
           text[nameEnd] != '>' && text[nameEnd] != '/' && text[nameEnd] != '<') {
        ++nameEnd;
    }
    const std::string_view local = LocalName(text.substr(nameAt, nameEnd - nameAt));
    return EqualsNoCase(local, "Row") || EqualsNoCase(local, "Cell");
}

} // namespace

std::size_t FindEndTag(std::string_view text, std::string_view qualified, std::size_t from,
                       std::size_t& after, bool stopAtRowsAndCells) {
    while (from < text.size()) {
        const std::size_t at = FindByte(text, '<', from);
        if (at == npos) {
            return npos;
        }
        if (stopAtRowsAndCells && IsRowOrCellTag(text, at)) {
            return npos;
        }
        // at + 2 within the text makes text[at + 1] readable; a "<" as the last character fails
        // this test.
        const std::size_t nameAt = at + 2;
        if (nameAt <= text.size() && text[at + 1] == '/' &&
            StartsWithNoCase(text.substr(nameAt), qualified)) {
            const std::size_t end = nameAt + qualified.size();
            if (end >= text.size()) {
                after = text.size();
                return at;
            }
            // The name must end here, so a search for "Row" does not stop at "</Rows>". A tab or
            // line break after the name does not count.
            if (text[end] == '>' || text[end] == ' ') {
                const std::size_t close = FindByte(text, '>', end);
                after = close == npos ? text.size() : close + 1;
                return at;
            }
        }
        from = at + 1;
    }
    return npos;
}

// Copies the text between ampersands unchanged and replaces each recognised reference. Anything
// unrecognised leaves the "&" in place and copying resumes right after it, so "&nbsp;" comes out
// unchanged.
void AppendDecoded(std::string& out, std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t amp = FindByte(text, '&', at);
        if (amp == npos) {
            out.append(text.substr(at));
            return;
        }
        out.append(text.substr(at, amp - at));
        const std::size_t semi = FindByte(text, ';', amp + 1);
        // Entity names and references are short; a lone "&" stays as it is.
        if (semi == npos || semi - amp > 12) {
            out.push_back('&');
            at = amp + 1;
            continue;
        }
        const std::string_view name = text.substr(amp + 1, semi - amp - 1);
        bool known = true;
        if (name == "amp") {
            out.push_back('&');
        } else if (name == "lt") {
            out.push_back('<');
        } else if (name == "gt") {
            out.push_back('>');
        } else if (name == "quot") {
            out.push_back('"');
        } else if (name == "apos") {
            out.push_back('\'');
        } else if (name.size() >= 2 && name[0] == '#') {
            // Numeric references: "&#65;" and "&#x41;" both give "A". Empty digits, trailing
            // characters, values that overflow 32 bits, surrogates and anything past 0x10FFFF stay
            // literal.
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            std::uint32_t code = 0;
            const auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            if (error != std::errc() || end != digits.data() + digits.size() || digits.empty() ||
                code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
                known = false;
            } else {
                AppendUtf8(out, static_cast<char32_t>(code));
            }
        } else {
            known = false;
        }
        if (!known) {
            out.push_back('&');
            at = amp + 1;
            continue;
        }
        at = semi + 1;
    }
}

// Drops everything from each "<" up to the next ">" (an unclosed "<" drops the rest) and decodes
// only afterwards, so "&lt;b&gt;" survives as the visible text "<b>".
std::string VisibleText(std::string_view text) {
    std::string raw;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t open = FindByte(text, '<', at);
        raw.append(text.substr(at, open == npos ? npos : open - at));
        if (open == npos) {
            break;
        }
        const std::size_t close = FindByte(text, '>', open);
        at = close == npos ? text.size() : close + 1;
    }
    return Decoded(raw);
}

double NumberOr(std::string_view text, double fallback) {
    text = TrimWhiteSpace(text);
    // std::from_chars reads no leading "+", so it is stripped here. A trailing tail is ignored, so
    // "12px" gives 12, while "inf", "nan" or an out-of-range value give the fallback.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data() || !std::isfinite(value)) {
        return fallback;
    }
    return value;
}

std::int32_t WholeOr(std::string_view text, std::int32_t fallback) {
    // NaN marks failure, since NumberOr never returns a non-finite number. The value is clamped,
    // then truncated toward zero: "3.9" gives 3, "-3.9" gives -3 and "1e10" gives 2147483647.
    const double value = NumberOr(text, std::numeric_limits<double>::quiet_NaN());
    if (std::isnan(value)) {
        return fallback;
    }
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value < low ? low : (value > high ? high : std::trunc(value)));
}

bool IsOn(std::string_view text) {
    text = TrimWhiteSpace(text);
    return text == "1" || text == "-1" || EqualsNoCase(text, "true");
}

} // namespace vellorin::model
