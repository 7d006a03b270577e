#pragma once
// What the front door hands back for a worksheet, and the one shape every format reader
// has: a workbook read as the 2003 XML Spreadsheet text Excel would have saved for it (a
// 2003 text as it is), a worksheet at a time.

#include "LossReport.h"
#include "Progress.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vellorin {

class TWorksheet;

// The texts a TWorksheet converts for one worksheet.
struct SheetTexts {
    std::string Styles; // the text between <Styles> and </Styles>
    std::string Sheet;  // "<Worksheet ..." through "</Worksheet>", normalised
    // What the workbook holds for the worksheet beyond its text: what a package has no 2003
    // place for, and the workbook-level names that refer to the worksheet.
    LossReport PackageLosses;
};

// What the source converted from a worksheet's texts does not rebuild: what the 2003 text
// holds that the source leaves out, and what the package held besides. The command line and
// the window both report through this one call.
LossReport WorksheetReport(std::string_view sheet, std::string_view styles,
                           const LossReport& packageLosses = {});
inline LossReport WorksheetReport(const SheetTexts& texts) {
    return WorksheetReport(texts.Sheet, texts.Styles, texts.PackageLosses);
}

class FormatReader {
public:
    virtual ~FormatReader() = default;
    // Display names of the worksheets, in workbook order (as the 2003 <Worksheet> tag would
    // give them).
    virtual std::vector<std::string> SheetNames() const = 0;
    // The texts of worksheet i (0-based, below the number of names). May be called again
    // for the same worksheet. `progress`, when not empty, is told how far the reading has
    // come, from the calling thread or one the reader starts.
    virtual SheetTexts Sheet(std::size_t i, const Progress& progress) = 0;
    // The texts of worksheet i when nothing more will be asked of the reader: one that
    // holds the whole workbook's text gives it up, so that a huge worksheet is never held
    // twice.
    virtual SheetTexts TakeSheet(std::size_t i, const Progress& progress) {
        return Sheet(i, progress);
    }
    // Converts worksheet i into `worksheet`: by default from its texts; a reader that
    // writes the text may hand it on as it goes, so that it is never held whole.
    virtual void ConvertSheet(std::size_t i, TWorksheet& worksheet, const Progress& progress);
    // The same as the last thing asked of the reader, which may give up what it holds as
    // TakeSheet does.
    virtual void ConvertTakenSheet(std::size_t i, TWorksheet& worksheet, const Progress& progress) {
        ConvertSheet(i, worksheet, progress);
    }
};

} // namespace vellorin
