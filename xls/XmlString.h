#pragma once
// The text of a string (a cell's, a comment's, a header's) put into the XML parts the .xls
// reader builds: escaped as such a part's text is (XmlEscaping::PackagePart), and since a
// package reader decodes _xHHHH_ escapes in it, an underscore that would start one is
// written _x005F_, so that the text reads back as it was.

#include <string>
#include <string_view>

namespace vellorin::xls {

void AppendXmlString(std::string& out, std::string_view text);
std::string XmlString(std::string_view text);

} // namespace vellorin::xls
