#pragma once
// A binary workbook package (.xlsb: BIFF12 records in the parts of a zip package) read as
// the workbook Excel would have saved in the 2003 XML Spreadsheet format. Opening reads only
// the workbook part; a worksheet is read when it is asked for, and translated by way of the
// parts of the equivalent .xlsx package, which the .xlsx reader turns into the 2003 text.

#include "FileBytes.h"
#include "Package.h"
#include "Parts.h"
#include "Progress.h"
#include "SheetWriter.h"

#include <string>
#include <vector>

namespace vellorin::xlsb {

class XlsbWorkbook {
public:
    // True when the package's workbook part is a binary one (workbook.bin).
    static bool IsBinaryWorkbook(const xlsx::Package& package);

    // Throws XlsbError or XlsxError (one line naming the file) when the package is not a
    // readable binary workbook.
    explicit XlsbWorkbook(xlsx::Package package);
    XlsbWorkbook(std::string bytes, std::string fileName);

    std::size_t SheetCount() const { return mWorksheets.size(); }
    std::string WorksheetStartTag(std::size_t i) const;

    struct Texts {
        std::string Styles; // the inner text of <Styles>
        xlsx::TranslatedWorksheet Sheet;
    };
    Texts Worksheet(std::size_t i, const Progress& progress = {},
                    const xlsx::TextSink* sink = nullptr);

    // The parts of the .xlsx package worksheet i is read through (for tests and tools).
    xlsx::Package::Parts PackageParts(std::size_t i);

private:
    // The package's parts: those held, and the worksheet's, written as it is read.
    struct Parts {
        xlsx::Package::Parts Held;
        xlsx::Package::WrittenPart Sheet;
    };
    Parts MakeParts(std::size_t i);

    struct Entry {
        std::size_t SheetIndex = 0; // among all the workbook's sheets
        std::string Part;           // the worksheet's binary part
        bool Protected = false;
    };
    std::string Read(const std::string& part) const;

    xlsx::Package mPackage;
    std::string mWorkbookPart;
    Book mBook;
    std::vector<Entry> mWorksheets;
};

} // namespace vellorin::xlsb
