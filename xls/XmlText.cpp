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

std::string XmlText(std::string_view text) {
    std::string out;
    AppendXmlText(out, text);
    return out;
}

} // namespace vellorin::xls
