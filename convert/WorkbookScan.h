#pragma once
// Finding the worksheets and the styles block in the text of a workbook file.

#include "Progress.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vellorin {

struct WorkbookScan {
    std::string RawFileText;             // the whole text after normalisation
    std::vector<std::string> Sheets;     // "<Worksheet " ... "</Worksheet>", document order
    std::vector<std::string> SheetNames; // display name of each entry of Sheets
    std::string RawStyles; // between the first "<Styles>" and the "</Styles>" after it
};

// Removes CR and LF, then every space of a run that ends at "<" or begins at ">". The
// result is written into one buffer the size of the text; `consumed(n)`, when given, is
// told as the work goes on that the bytes before text[n] will not be read again.
std::string NormaliseWorkbookText(std::string_view text,
                                  const std::function<void(std::size_t)>& consumed = {});
// Same result, computed in place (no second copy of a large text); `consumed` as above.
void NormaliseWorkbookTextInPlace(std::string& text,
                                  const std::function<void(std::size_t)>& consumed = {});

// Never fails: text without worksheets or styles gives empty lists and texts. `progress`
// follows the normalisation, then the copying out of the worksheets.
WorkbookScan ScanWorkbook(std::string text, const Progress& progress = {});

std::string WorksheetDisplayName(std::string_view sheet);

// Byte range [Begin, End) of one worksheet entry inside a normalised text.
struct SheetRange {
    std::size_t Begin = 0;
    std::size_t End = 0;
};
// The worksheet entries of a normalised text, without copying them.
std::vector<SheetRange> FindWorksheets(std::string_view normalised);
// The names WorksheetDisplayName gives for the entries FindWorksheets finds in
// NormaliseWorkbookText(raw), found without normalising the text: only the places where a
// worksheet tag could begin are looked at closely, so a listing runs at the speed of
// reading the bytes.
std::vector<std::string> WorksheetNamesOfRawText(std::string_view raw);

// The styles text of a normalised text (a view into it; empty when there is none).
std::string_view FindStyles(std::string_view normalised);

} // namespace vellorin
