#pragma once
// A binary .xls workbook (BIFF8 in an OLE2 compound file) read as the workbook Excel would
// have saved in the 2003 XML Spreadsheet format. Opening reads only the workbook globals;
// a worksheet is read when it is asked for, and translated by way of the parts of the
// equivalent .xlsx package, which the .xlsx reader turns into the 2003 text.

#include "CompoundFile.h"
#include "FileBytes.h"
#include "Globals.h"
#include "Package.h"
#include "Progress.h"
#include "SheetWriter.h"

#include <memory>
#include <string>
#include <vector>

namespace vellorin::xls {

class XlsWorkbook {
public:
    // Takes the file's bytes, read or mapped, and reads them where they lie. Throws XlsError
    // (one line naming the file) when they are not a readable BIFF8 workbook.
    XlsWorkbook(FileBytes bytes, std::string fileName);
    XlsWorkbook(std::string bytes, std::string fileName);
    ~XlsWorkbook();
    XlsWorkbook(XlsWorkbook&&) noexcept;
    XlsWorkbook& operator=(XlsWorkbook&&) noexcept;

    std::size_t SheetCount() const { return mWorksheets.size(); }
    // <Worksheet ss:Name="..."> (with ss:Protected="1" for a protected worksheet).
    std::string WorksheetStartTag(std::size_t i) const;

    struct Texts {
        std::string Styles; // the inner text of <Styles>, merged-area styles included
        xlsx::TranslatedWorksheet Sheet;
    };
    // Worksheet i translated, with the styles text it goes with. `progress` follows the
    // .xlsx reader's reading of the worksheet's part. With a sink, the worksheet's text goes
    // to it as it is written.
    Texts Worksheet(std::size_t i, const Progress& progress = {},
                    const xlsx::TextSink* sink = nullptr);

    // The parts of the .xlsx package worksheet i is read through (for tests and tools).
    std::vector<std::pair<std::string, std::string>> PackageParts(std::size_t i);

private:
    // The package's parts: those held, and the worksheet's, written as it is read.
    struct Parts {
        xlsx::Package::Parts Held;
        xlsx::Package::WrittenPart Sheet;
    };
    Parts MakeParts(std::size_t i);

    struct Entry {
        std::size_t SheetIndex; // among all BOUNDSHEETs
        bool Protected = false;
    };
    FileBytes mBytes;
    std::string mFileName;
    std::unique_ptr<CompoundFile> mFile;
    Globals mListing; // the globals without strings and styles
    std::vector<Entry> mWorksheets;
};

} // namespace vellorin::xls
