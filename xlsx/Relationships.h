#pragma once
// Relationship parts (_rels/*.rels) and the small parts found through them: tables and
// comments.

#include "Formula.h"
#include "Package.h"
#include "SheetWriter.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace vellorin::xlsx {

struct Relationship {
    std::string Type;
    std::string Target; // a part name inside the package, or the URL of an external target
    bool External = false;
};
using RelationshipMap = std::map<std::string, Relationship>; // by relationship id

bool EndsWith(std::string_view text, std::string_view suffix);

// The relationships of `sourcePart` ("" for the package itself), with internal targets
// resolved to part names. Throws XlsxError for a target that leaves the package.
RelationshipMap ReadRelationships(const Package& package, std::string_view sourcePart);

// Resolves a relative target against the folder of `sourcePart`.
std::string ResolvePartName(std::string_view sourcePart, std::string_view target,
                            const std::string& fileName);

// Every table of the workbook's worksheets; `sheet(k)` gives the part and name of worksheet k.
std::vector<FormulaTable>
ReadTables(const Package& package, const RelationshipMap& workbook, std::size_t sheetCount,
           const std::function<std::pair<std::string, std::string>(std::size_t)>& sheet);

// The comments of a comments part, by cell.
void ReadComments(const Package& package, const std::string& part,
                  std::map<std::pair<std::int64_t, std::int64_t>, SheetComment>& comments);

} // namespace vellorin::xlsx
