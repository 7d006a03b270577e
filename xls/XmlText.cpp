/*
 * Escapes text for XML element and attribute content and, for string text, also guards the _xHHHH_
 * escapes a package reader decodes. Bytes from 0x20 up pass through unchanged, so UTF-8 sequences
 * stay whole. AppendXmlString writes the raw text in pieces through AppendXmlText, with an _x005F_
 * between pieces wherever a complete escape starts.
 */
#include "XmlText.h"

namespace vellorin::xls {

void AppendXmlText(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            // XML has no way to hold the other control characters.
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') {
                out += c;
            }
        }
    }
}

namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// True when an escape _xHHHH_ starts at `at`.
bool EscapeAt(std::string_view text, std::size_t at) {
    // Seven characters are needed: the underscore, the x, four hex digits and the closing
    // underscore.
    if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_') {
        return false;
    }
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        if (!IsHexDigit(text[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

void AppendXmlString(std::string& out, std::string_view text) {
    std::size_t from = 0;
    // Example: "a_x0041_b" becomes "a", then "_x005F_", then "x0041_b" from the x on, so a reader
    // decodes it back to "a_x0041_b". An "_x" without four hex digits and an underscore after it
    // is left as it is.
    for (std::size_t at = text.find("_x"); at != std::string_view::npos;
         at = text.find("_x", at + 1)) {
        if (EscapeAt(text, at)) {
            AppendXmlText(out, text.substr(from, at - from));
            out += "_x005F_";
            from = at + 1;
        }
    }
    AppendXmlText(out, text.substr(from));
}

std::string XmlString(std::string_view text) {
    std::string out;
    AppendXmlString(out, text);
    return out;
}

std::string XmlText(std::string_view text) {
    std::string out;
    AppendXmlText(out, text);
    return out;
}

} // namespace vellorin::xls
