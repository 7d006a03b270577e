#pragma once
// A worksheet's page setup as Excel writes it in a 2003 file: orientation, centring, the first
// page number, margins, header and footer (the PageSetup element), fit to page, the printer
// settings and what is printed (Print), and the manual page breaks (PageBreaks).

#include <string>

namespace vellorin::xlsx {

struct XmlNode;

// The PageSetup, FitToPage and Print elements of the worksheet options, in Excel's order,
// for the worksheet part whose root is `root`; each is left out when it would be empty.
std::string PageSetupOptions(const XmlNode& root);

// The PageBreaks element that follows the worksheet options: the manual row and column
// breaks; "" when there are none.
std::string PageBreaksElement(const XmlNode& root);

} // namespace vellorin::xlsx
