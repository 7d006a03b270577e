#pragma once
// Text put into the XML parts the .xls reader builds, escaped for XML; control characters XML
// cannot hold are left out, a carriage return is kept as a character reference.

#include <string>
#include <string_view>

namespace vellorin::xls {

void AppendXmlText(std::string& out, std::string_view text);
std::string XmlText(std::string_view text);

} // namespace vellorin::xls
