#pragma once
// A small element tree for the little parts of a package (workbook, relationships, styles,
// theme, comments). Built with expat: no DTDs, no entity expansion beyond the five
// predefined ones and character references. Names are local names (namespace prefixes
// dropped), so transitional and strict documents read the same.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellorin::xlsx {

struct XmlNode {
    std::string Name;                                            // local name
    std::vector<std::pair<std::string, std::string>> Attributes; // local names, decoded values
    std::string Text; // character data directly inside this element, decoded
    std::vector<XmlNode> Children;

    const XmlNode* Child(std::string_view name) const;
    std::vector<const XmlNode*> ChildrenNamed(std::string_view name) const;
    std::optional<std::string_view> Attribute(std::string_view name) const;
    std::string_view AttributeOr(std::string_view name, std::string_view fallback) const;
    // All character data of this element and its descendants, in document order.
    std::string AllText() const;
};

// True when `node` has the boolean attribute `name` on ("1" or "true"); `fallback` when the
// node or the attribute is missing.
bool AttributeOn(const XmlNode* node, std::string_view name, bool fallback = false);

// Parses a whole document. Throws XlsxError naming `partName` on malformed XML, a
// document type declaration, or nesting deeper than `maxDepth`.
XmlNode ParseXmlTree(std::string_view xml, std::string_view partName, std::size_t maxDepth = 256);

} // namespace vellorin::xlsx
