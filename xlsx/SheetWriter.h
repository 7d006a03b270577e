#pragma once
// Translates one worksheet part into the <Worksheet> element Excel writes for it in a 2003
// XML Spreadsheet file.

#include "Formula.h"
#include "LossReport.h"
#include "SharedStrings.h"
#include "Styles.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellorin::xlsx {

class InflatedPart;

struct SheetComment {
    std::string Author;
    std::string Text; // plain text of the comment
};

struct WorksheetInput {
    std::string Name;
    std::string PartName;
    bool Hidden = false;
    const StyleTable* Styles = nullptr;
    const std::vector<CellText>* SharedStrings = nullptr;
    const FormulaContext* Formulas = nullptr;
    bool Date1904 = false;
    bool Macintosh = false; // the package was written by Excel for the Mac (72 dpi widths)
    std::vector<std::pair<std::string, std::string>>
        LocalNames;                                      // name, RefersTo (already R1C1, with "=")
    std::map<std::string, std::string> HyperlinkTargets; // relationship id -> URL
    std::map<std::pair<std::int64_t, std::int64_t>, SheetComment> Comments; // (row, col) -> comment
};

struct TranslatedWorksheet {
    std::string Text;         // "<Worksheet ...>...</Worksheet>"
    std::string MergedStyles; // Style elements of merged areas, for the end of <Styles>
    LossReport Losses;        // conditional formats and sparklines the text cannot carry
    // The <NamedRange> elements of the workbook-level names, for a whole workbook's <Names>.
    std::string WorkbookNames;
};

// A worksheet part, read from its start each time Read is called and handed to the sink
// piece by piece (as a package inflates it), so that it is never held whole.
struct PartReader {
    using Sink = std::function<void(std::string_view)>;
    std::function<void(const Sink& sink)> Read;
    std::uint64_t SizeHint = 0; // the size the package declares for it (which can lie)
    // The last reading, which may give back the memory of each piece once the sink has
    // taken it; Read may still be called afterwards. Empty: Read serves.
    std::function<void(const Sink& sink)> ReadLast;
    // The part inflated whole, when it is: its last reading may read it where it lies
    // instead of copying it piece by piece (Read reads it afresh after that).
    InflatedPart* Whole = nullptr;
    // The part with its cell data left out, when the package can give it without reading
    // the cells: the layout is read from it instead of from a reading of the whole part.
    std::optional<std::string_view> Skeleton = std::nullopt;
};

// Where a worksheet's text goes when it is handed on as it is written instead of held: the
// text before its rows, then whole rows a stretch at a time (each stretch cut before a
// "<Row"), then the text from "</Table>" on. When the reading of the part starts again, the
// rows handed on so far are dropped. Each text is the sink's to change.
struct TextSink {
    std::function<void(std::string& head)> Head;
    std::function<void(std::string& rows)> Rows;
    std::function<void()> DropRows;
    std::function<void(std::string& tail)> Tail;
};

// With a sink the text goes to it, and the result's Text stays empty.
TranslatedWorksheet TranslateWorksheet(const PartReader& part, const WorksheetInput& input,
                                       const TextSink* sink = nullptr);
// The same for a whole part text.
TranslatedWorksheet TranslateWorksheet(std::string_view xml, const WorksheetInput& input);

// The opening tag's attributes Excel writes after the name: " ss:Protected=\"1\"" for a
// protected worksheet, else empty. Reads only the given part text.
bool WorksheetIsProtected(std::string_view xml);

} // namespace vellorin::xlsx
