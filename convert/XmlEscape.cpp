#include "XmlEscape.h"

#include <array>

namespace vellorin {

namespace {

// What each byte becomes: nullptr keeps it, "" leaves it out, anything else replaces it.
using Replacements = std::array<const char*, 256>;

constexpr Replacements MakeReplacements(XmlEscaping escaping) {
    Replacements table{};
    table['&'] = "&amp;";
    table['<'] = "&lt;";
    table['>'] = "&gt;";
    table['"'] = "&quot;";
    table['\r'] = "&#13;";
    if (escaping == XmlEscaping::PackagePart) {
        for (unsigned c = 0; c < 0x20; ++c) {
            if (c != '\t' && c != '\n' && c != '\r') {
                table[c] = "";
            }
        }
    } else {
        table['\n'] = "&#10;";
    }
    if (escaping == XmlEscaping::StyleAttribute) {
        table['\t'] = "&#9;";
    }
    return table;
}

constexpr std::array<Replacements, 3> kReplacements{MakeReplacements(XmlEscaping::Text),
                                                    MakeReplacements(XmlEscaping::StyleAttribute),
                                                    MakeReplacements(XmlEscaping::PackagePart)};

} // namespace

void AppendXmlEscaped(std::string& out, std::string_view text, XmlEscaping escaping) {
    const Replacements& table = kReplacements[static_cast<std::size_t>(escaping)];
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (const char* replacement = table[static_cast<unsigned char>(text[i])]) {
            out.append(text.substr(plain, i - plain));
            out.append(replacement);
            plain = i + 1;
        }
    }
    out.append(text.substr(plain));
}

std::string XmlEscaped(std::string_view text, XmlEscaping escaping) {
    std::string out;
    AppendXmlEscaped(out, text, escaping);
    return out;
}

} // namespace vellorin
