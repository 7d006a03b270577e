#pragma once
// An .xlsx (or .xlsm, .xltx, .xltm) package read as the workbook Excel would have saved in
// the 2003 XML Spreadsheet format. Opening reads only the workbook part and its
// relationships; a worksheet is inflated and translated only when it is asked for.

#include "LossReport.h"
#include "Package.h"
#include "Progress.h"
#include "SheetWriter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vellorin::xlsx {

struct StyleTable;
struct CellText;
struct XmlNode;

class XlsxWorkbook {
public:
    // Throws XlsxError (one line naming the file) when the package cannot be read as a
    // workbook.
    XlsxWorkbook(Package package);
    ~XlsxWorkbook();
    XlsxWorkbook(XlsxWorkbook&&) noexcept;
    XlsxWorkbook& operator=(XlsxWorkbook&&) noexcept;

    std::size_t SheetCount() const { return mSheets.size(); }
    // The opening tag Excel writes for worksheet i: <Worksheet ss:Name="..."> (with
    // ss:Protected="1" for a protected worksheet whose part is small enough to look into
    // while listing).
    std::string WorksheetStartTag(std::size_t i) const;

    // The inner text of the <Styles> element.
    std::string StylesText();
    // Worksheet i translated, with what its package holds that the text cannot carry.
    // `progress` follows the inflating of its part and the reading of its cells. With a
    // sink, the text goes to it as it is written.
    TranslatedWorksheet Worksheet(std::size_t i, const Progress& progress = {},
                                  const TextSink* sink = nullptr);

private:
    struct Sheet {
        std::string Name;
        std::string Part;
        bool Hidden = false;
        bool Protected = false;
        std::int64_t Position = 0; // index among all sheets of the workbook (localSheetId)
    };
    struct Shared;

    void FindWorkbookPart();
    void ReadWorkbookRelationships();
    void ReadSheets(const XmlNode& workbook);
    void ReadDefinedNames(const XmlNode& workbook);
    void ReadExternalBooks(const XmlNode& workbook);

    const StyleTable& Styles();
    const std::vector<CellText>& SharedStrings();

    Package mPackage;
    std::string mWorkbookPart;
    std::vector<Sheet> mSheets;
    std::unique_ptr<Shared> mShared;
};

} // namespace vellorin::xlsx
