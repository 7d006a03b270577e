#pragma once
// What a worksheet of a package holds that the 2003 text has no place for: charts and
// images of its drawing, tables, pivot tables, threaded comments, sparklines, and the
// conditional formats drawn as data bars, colour scales or icon sets. Reported beside
// what the generated source does not rebuild.

#include "LossReport.h"
#include "Package.h"
#include "Relationships.h"

namespace vellorin::xlsx {

struct XmlNode;

// The conditional formats and sparklines of a worksheet part's tree (the part without its
// cell data).
void NoteWorksheetLosses(const XmlNode& root, LossReport& losses);

// The drawings, tables, pivot tables and threaded comments the worksheet's relationships
// name. Parts that are missing or unreadable count nothing: they cannot reach the output.
void NoteRelatedLosses(const Package& package, const RelationshipMap& relationships,
                       LossReport& losses);

} // namespace vellorin::xlsx
