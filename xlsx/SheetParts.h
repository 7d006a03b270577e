#pragma once
// Everything of a worksheet part but its cell data: columns, merges, hyperlinks, views,
// protection, page setup, conditional formats, validation and filters, read from the part
// with the <sheetData> element cut out, and written as the 2003 elements around the rows.

#include "SheetWriter.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellorin::xlsx {

struct MergeArea {
    std::int64_t Top = 0, Left = 0, Bottom = 0, Right = 0;
};

// Answers, row by row, whether a cell is the anchor of a merged area or covered by one. Rows
// are visited in ascending order; a merge over a million rows costs no more than one over two.
class MergeTracker {
public:
    explicit MergeTracker(std::vector<MergeArea> merges);

    void MoveToRow(std::int64_t row);

    struct Hit {
        bool Covered = false;    // inside an area but not its top-left cell
        std::int64_t Across = 0; // at an anchor: further columns covered
        std::int64_t Down = 0;   // at an anchor: further rows covered
    };
    Hit At(std::int64_t col) const;

private:
    std::vector<MergeArea> mByTop;
    std::size_t mNextToOpen = 0;
    std::int64_t mRow = 0;
    std::vector<MergeArea> mActive; // areas that span the current row, sorted by Left
};

struct SheetLayout {
    bool Protected = false;
    double DefaultRowHeight = 15;
    std::string TableAttributes; // after "<Table"
    std::string Columns;         // the Column elements
    // The style a cell inherits from the table: Excel writes the first cell format there
    // when it differs from Normal ("" for Normal).
    std::string TableStyleId;
    // The style of each column that has one of its own ("" for Normal), by first column.
    struct ColumnStyle {
        std::int64_t Max = 0;
        std::string Id;
    };
    std::map<std::int64_t, ColumnStyle> ColumnStyles;
    // The style a cell of column `col` inherits when its row has no format of its own.
    const std::string& InheritedStyle(std::int64_t col) const;
    std::vector<MergeArea> Merges;
    std::map<std::pair<std::int64_t, std::int64_t>, std::string> Hyperlinks; // cell -> HRef
    std::string Options;    // the WorksheetOptions element
    std::string PageBreaks; // the PageBreaks element of the manual page breaks, or ""
    std::string Trailing;   // DataValidation, AutoFilter and ConditionalFormatting elements
    // The style IDs of merged areas that have a style of their own, by anchor cell.
    std::map<std::pair<std::int64_t, std::int64_t>, std::string> MergedStyleIds;
};

// A <sheetData> tag (with any prefix) in a part's text.
struct SheetDataTag {
    std::size_t Begin = std::string_view::npos; // its "<"; npos when there is none
    std::size_t End = std::string_view::npos;   // after its ">"; npos while it is cut short
    bool SelfClosing = false;
};
// The first start tag at or after `from`.
SheetDataTag FindSheetDataStart(std::string_view xml, std::size_t from);
// The first whole end tag at or after `from`.
SheetDataTag FindSheetDataEnd(std::string_view xml, std::size_t from);

// The worksheet part without its <sheetData> element, read piece by piece as the part is
// inflated: what comes before the cell data, and what follows its last end tag. Only those
// are kept, so a part of any size costs no more than its layout.
class SkeletonReader {
public:
    void Add(std::string_view piece);
    std::string Finish();

private:
    enum class State { Head, Data, AfterEnd, AfterSelfClosed };
    State mState = State::Head;
    std::string mHead; // the text before <sheetData (all of it, while that is not found)
    std::size_t mSearchFrom = 0;
    std::string mRest; // in the data: its last bytes; after it: all that follows
};

// Reads the layout from the part's skeleton (see SkeletonReader); notes in `losses`, when
// given, what the layout holds that the 2003 text cannot.
SheetLayout ReadSheetLayout(std::string_view skeleton, const WorksheetInput& input,
                            LossReport* losses = nullptr);

// Widest digit in pixels of a default font of this size, as Excel measures it for column
// widths.
double MaxDigitWidth(double fontSize, bool macintosh);
// The widest digit of a default font of this size at resolutions other than 96 dpi.
struct DigitAtResolution {
    double Dpi;
    double Digit;
};
std::vector<DigitAtResolution> DigitsAtResolutions(double fontSize);
// The default column width in characters that a base width of `baseCharacters` gives.
double DefaultColumnWidth(double baseCharacters, double digit, bool macintosh);
// True when the application a file's properties name (or their text) is Excel for the Mac,
// which measures columns in 72-dpi pixels.
inline bool SavedByExcelForMac(std::string_view application) {
    return application.find("Macintosh") != std::string_view::npos;
}

void WriteSheetNames(std::string& out, const WorksheetInput& input);
void WriteTableStart(std::string& out, const SheetLayout& layout);
void WriteSheetTail(std::string& out, const SheetLayout& layout, const WorksheetInput& input);

} // namespace vellorin::xlsx
