#pragma once
// What a worksheet of a package holds that the 2003 text has no place for: charts and
// images of its drawing, tables, pivot tables, threaded comments, sparklines, and the
// conditional formats drawn as data bars, colour scales or icon sets. Reported beside
// what the generated source does not rebuild.

#include "LossReport.h"
#include "Package.h"
#include "Relationships.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellorin::xlsx {

struct XmlNode;

// The conditional formats and sparklines of a worksheet part's tree (the part without its
// cell data).
void NoteWorksheetLosses(const XmlNode& root, LossReport& losses);

// The drawings, tables, pivot tables and threaded comments the worksheet's relationships
// name. Parts that are missing or unreadable count nothing: they cannot reach the output.
void NoteRelatedLosses(const Package& package, const RelationshipMap& relationships,
                       LossReport& losses);

// True when a formula (A1 or R1C1, as the workbook stores it) refers to the worksheet
// `sheet`: "Data!$A$1", "'My Data'!R1C1", "=SUM(Data!A:A)". In a 2003 text both are
// written escaped, and compare so.
bool RefersToSheet(std::string_view formula, std::string_view sheet);

// The workbook-level names that refer to a worksheet, counted under "named-ranges": the
// source rebuilds none of them. Takes (name, formula) pairs.
void NoteWorkbookNames(const std::vector<std::pair<std::string, std::string>>& names,
                       std::string_view sheet, LossReport& losses);

} // namespace vellorin::xlsx
