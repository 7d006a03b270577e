#pragma once
// The front door: a workbook file as the converter sees it, whatever its format. An Excel
// 2003 XML Spreadsheet text is kept as it is; any other format is handed to its reader (see
// WorkbookFormats.h), which reads it as the text Excel would have saved for it. The format
// is told by content, not by the file name. The command line and the window open every
// workbook here.

#include "FileBytes.h"
#include "FormatReader.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vellorin {

struct WorkbookFormat;
class TWorksheet;

class WorkbookSource {
public:
    // Throws std::runtime_error (one line naming the file) for files it cannot read as a
    // workbook: .ods, damaged packages. A text without worksheets is not an error here: it
    // has no sheets. `progress` follows the normalising of a 2003 text; the other formats
    // are opened quickly, and read a worksheet at a time (see Sheet).
    static WorkbookSource Open(std::string bytes, const std::string& fileName,
                               const Progress& progress = {});
    // The same for the bytes of a file as read or mapped: a 2003 text is normalised
    // straight out of them into the one buffer it is kept in, and a mapping is handed
    // back to the system as that goes on.
    static WorkbookSource Open(FileBytes bytes, const std::string& fileName,
                               const Progress& progress = {});
    // The display names alone, as Open(bytes, fileName).SheetNames() gives them; a 2003
    // text is listed without being normalised or copied.
    static std::vector<std::string> SheetNamesOf(FileBytes bytes, const std::string& fileName);
    // True when the bytes are read as a 2003 text, being of no other format.
    static bool IsSpreadsheetText(std::string_view bytes);

    WorkbookSource(WorkbookSource&&) noexcept;
    WorkbookSource& operator=(WorkbookSource&&) noexcept;
    ~WorkbookSource();

    // True when the file is not itself a 2003 text but is read as one by its format's
    // reader (an .xlsx package or an .xls, say).
    bool IsTranslated() const;
    // Display names of the worksheets, in workbook order.
    const std::vector<std::string>& SheetNames() const { return mNames; }

    using SheetTexts = vellorin::SheetTexts;
    // The texts a TWorksheet converts for worksheet i (0-based). `progress` follows the
    // format reader's reading of the worksheet; a 2003 text's worksheet is only copied.
    SheetTexts Sheet(std::size_t i, const Progress& progress = {});
    // The same, giving up the held text of a 2003 workbook so that a huge one is never held
    // twice; the source is spent afterwards.
    SheetTexts TakeSheet(std::size_t i, const Progress& progress = {});
    // Converts worksheet i into `worksheet` without holding its whole text where the
    // format's reader can hand it on as it writes it. `progress` follows the reading and
    // converting together. The source can be asked again.
    void ConvertSheetInto(std::size_t i, TWorksheet& worksheet, const Progress& progress = {});
    // The same as the last use of the source: a 2003 text's worksheet is taken as TakeSheet
    // takes it, and the source is spent afterwards.
    void ConvertTakenSheetInto(std::size_t i, TWorksheet& worksheet, const Progress& progress = {});

private:
    WorkbookSource();
    std::size_t Checked(std::size_t i) const; // i, or out_of_range past the last worksheet
    struct Impl;
    std::unique_ptr<Impl> mImpl;
    std::vector<std::string> mNames;
};

// The workbook-level names of a normalised 2003 text (its <Names> before the first
// worksheet) that refer to the worksheet with display name `sheetName`, as the report
// counts them.
LossReport WorkbookNamesOf(std::string_view text, std::string_view sheetName);

} // namespace vellorin
