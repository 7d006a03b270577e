#pragma once
// A whole workbook written as the XML Spreadsheet 2003 document Excel saves: the styles,
// the workbook-level names, then every worksheet. A translating reader hands its worksheets
// over one after another; they wait in a temporary file until the styles they add are
// known, so that only the styles are held.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace vellorin {

using TextWriter = std::function<void(std::string_view)>;

// The document's start, up to and including the <Workbook> tag, and its end.
std::string_view WorkbookTextStart();
std::string_view WorkbookTextEnd();

// Renames the merged-area styles of one worksheet ("m1", "m2", ... its own, in the IDs of
// <Style> elements and the StyleIDs of cells) to "m<offset + n>", so that the worksheets of
// one document never share an ID. Linear; the text is left alone when offset is 0.
void RenumberMergedStyles(std::string& text, std::size_t offset);

class WorkbookTextWriter {
public:
    WorkbookTextWriter(); // throws std::runtime_error when no temporary file can be made
    ~WorkbookTextWriter();
    WorkbookTextWriter(const WorkbookTextWriter&) = delete;
    WorkbookTextWriter& operator=(const WorkbookTextWriter&) = delete;

    // The workbook's own styles (the inner text of <Styles>) and its <NamedRange> elements.
    void SetStyles(std::string styles) { mStyles = std::move(styles); }
    void SetNames(std::string names) { mNames = std::move(names); }

    // A worksheet's text arrives in pieces: Begin, then pieces, then End with the Style
    // elements of its merged areas. Rows handed on may be dropped back to the end of the
    // first piece (the reading of the part started again).
    void BeginSheet();
    void SheetPiece(std::string& piece);
    void MarkRows(); // the pieces so far are the worksheet's head
    void DropRows();
    void EndSheet(std::string mergedStyles);

    // The whole document, to `write`.
    void WriteTo(const TextWriter& write);

private:
    void Spool(std::string_view piece);

    std::FILE* mSpool = nullptr;
    long mRowsStart = 0;
    std::size_t mMergedCount = 0; // merged-area styles of the worksheets before this one
    std::string mStyles;
    std::string mMergedStyles;
    std::string mNames;
};

} // namespace vellorin
