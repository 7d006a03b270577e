#pragma once
// The .xlsx parts written from the binary parts of an .xlsb package: one function a part,
// each reading the part's records with one small decoder a record. Internal to the reader.

#include "FormulaDecoder.h"
#include "PiecePipe.h"
#include "Records.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellorin::xlsb {

// Shared by the parts of a workbook: what the workbook part says.
struct Book {
    struct Sheet {
        std::string Name, RelationshipId;
        std::uint32_t State = 0; // 0 visible, 1 hidden, 2 very hidden
    };
    std::vector<Sheet> Sheets;
    bool Date1904 = false;
    xls::FormulaContext Formulas; // sheet names, supbooks, XTIs and names, BIFF12 widths
    std::string Xml;              // the workbook part as .xlsx has it
};

// The workbook part (workbook.bin) and the relationship ids it names its sheets by.
Book ReadWorkbook(std::string_view part, const std::string& fileName);

// The style sheet; `fonts` receives each font's <rPr> content for rich text runs.
std::string StylesXml(std::string_view part, const std::string& fileName,
                      std::vector<std::string>& fonts);

// The shared strings, runs with the fonts of the style sheet.
std::string SharedStringsXml(std::string_view part, const std::string& fileName,
                             const std::vector<std::string>& fonts);

// A worksheet part, read in two passes: its layout (the text around the cell data), then,
// each time the part is wanted, its rows and cells, written in pieces (BIFF12 keeps them in
// row order). `sheetIndex` is its place among the workbook's sheets.
struct SheetLayout {
    std::string Head, Tail;
    bool Protected = false;
};
SheetLayout WorksheetLayout(std::string_view part, const std::string& fileName, const Book& book,
                            std::size_t sheetIndex, const std::vector<std::string>& fonts);
void WriteWorksheet(std::string_view part, const std::string& fileName, const Book& book,
                    std::size_t sheetIndex, const std::vector<std::string>& fonts,
                    const SheetLayout& layout, const PieceSink& sink);

// Whether a worksheet part says it is protected (BrtSheetProtection), read fast.
bool WorksheetIsProtected(std::string_view part, const std::string& fileName);

// A comments part.
std::string CommentsXml(std::string_view part, const std::string& fileName,
                        const std::vector<std::string>& fonts);

// Helpers shared by the parts.
std::string ColourAttributes(Fields& in); // a BrtColor (MS-XLSB 2.5.16) as XML attributes
std::string Number(double value);         // the shortest text that reads back as `value`
// A cell's number as Excel writes it in a package: 17 significant digits.
std::string CellNumber(double value);
void AppendCellNumber(std::string& out, double value);
// A RichStr (MS-XLSB 2.5.125) as the content of <si> or <is>.
std::string RichStringXml(Fields& in, const std::vector<std::string>& fonts);
// An UncheckedRfX (2.5.158) as "A1:B2" or "A1".
std::string RangeText(Fields& in);
std::string CellName(std::uint32_t row, std::uint32_t col);

} // namespace vellorin::xlsb
