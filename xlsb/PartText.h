#pragma once
// Text put into the .xlsx parts the .xlsb reader writes, escaped as a package part's text.

#include "XmlEscape.h"

#include <string>
#include <string_view>

namespace vellorin::xlsb {

inline std::string PartText(std::string_view text) {
    return XmlEscaped(text, XmlEscaping::PackagePart);
}

} // namespace vellorin::xlsb
