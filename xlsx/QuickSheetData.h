#pragma once
// The cell data of a worksheet part read fast: the text of <sheetData> is cut into runs of
// whole rows, each read in place into a list of what it holds, several times faster than a
// streaming parser reads it. Only data of the plain shape Excel writes is read this way;
// anything else (comments, CDATA sections, processing instructions, entities other than the
// predefined ones and character references, another encoding than UTF-8, tags that do not
// match, attributes not quoted) makes the reader give up, and the caller reads the part with
// XmlParser, which reads every shape and reports what is malformed.

#include "SheetWriter.h"
#include "XmlParser.h"

namespace vellorin::xlsx {

// Hands `handler` what XmlParser would hand it for the <sheetData> element of the part:
// the element's start, every element and text inside it, and its end (nothing from outside
// it). Returns false when it gave up; the handler may then have been told part of the data.
// On the part's last reading its reader may give back what it read as it goes.
bool ReadSheetDataQuickly(const PartReader& part, XmlHandler& handler, bool lastReading = false);

} // namespace vellorin::xlsx
