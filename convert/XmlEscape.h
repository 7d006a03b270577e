#pragma once
// The one XML escaper: text made safe for XML, with what is escaped set by where it goes.
// It lives with the engine so that every reader (the 2003 text, .xlsx, .xls) writes through it.

#include <string>
#include <string_view>

namespace vellorin {

enum class XmlEscaping {
    // Element content and attribute values of the 2003 text, as Excel writes them: &, <, >
    // and double quotes as entities, line feeds and carriage returns as character
    // references; every other character as it is.
    Text,
    // The attribute values of a <Style> element of the 2003 text, where Excel also writes a
    // tab as a character reference.
    StyleAttribute,
    // The text of an XML part a reader builds itself (the package the .xls reader makes):
    // &, <, > and double quotes as entities, a carriage return as a character reference, tab
    // and line feed as they are, and the other control characters, which XML cannot hold,
    // left out.
    PackagePart,
};

void AppendXmlEscaped(std::string& out, std::string_view text, XmlEscaping escaping);
std::string XmlEscaped(std::string_view text, XmlEscaping escaping);

} // namespace vellorin
