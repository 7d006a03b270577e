/*
 * Escapes text for a package part and guards each literal _xHHHH_ sequence by writing its leading
 * underscore as "_x005F_". XmlString returns what AppendXmlString appends.
 */
#include "XmlString.h"

#include "XmlEscape.h"

namespace vellorin::xls {

namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// True when an escape _xHHHH_ starts at `at`.
bool EscapeAt(std::string_view text, std::size_t at) {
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
    // E.g. "a_x0041_b" gives "a", "_x005F_", "x0041_b". The search resumes one past each "_x", so
    // "_x_x0041_" is still caught at its second "_x".
    for (std::size_t at = text.find("_x"); at != std::string_view::npos;
         at = text.find("_x", at + 1)) {
        if (EscapeAt(text, at)) {
            AppendXmlEscaped(out, text.substr(from, at - from), XmlEscaping::PackagePart);
            out += "_x005F_";
            from = at + 1;
        }
    }
    AppendXmlEscaped(out, text.substr(from), XmlEscaping::PackagePart);
}

std::string XmlString(std::string_view text) {
    std::string out;
    AppendXmlString(out, text);
    return out;
}

} // namespace vellorin::xls
