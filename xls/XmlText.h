#pragma once
// Text put into the XML parts the .xls reader builds, escaped for XML; control characters XML
// cannot hold are left out, a carriage return is kept as a character reference.

#include <string>
#include <string_view>

namespace vellorin::xls {

void AppendXmlText(std::string& out, std::string_view text);
std::string XmlText(std::string_view text);
// The same for the text of a string (a cell's, a comment's, a header's), in which a package
// reader decodes _xHHHH_ escapes: an underscore that would start one is written _x005F_, so
// that the text reads back as it was.
void AppendXmlString(std::string& out, std::string_view text);
std::string XmlString(std::string_view text);

} // namespace vellorin::xls
