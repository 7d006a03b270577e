/*
 * Converts one worksheet into a TWorksheet and has it write its source, giving the first 90% of
 * the progress to the conversion and the rest to the writing.
 */
#include "SheetSource.h"

#include "TWorksheet.h"
#include "WorkbookSource.h"

namespace vellorin::cli {

SheetTexts TakeSheetTexts(WorkbookSource& source, std::size_t index, Taking taking) {
    return taking == Taking::Last ? source.TakeSheet(index) : source.Sheet(index);
}

void WriteSheetSource(WorkbookSource& source, std::size_t index, const Options&, Taking taking,
                      const Sink& write, LossReport* report, const Progress& progress) {
    const Progress converting = StepOf(progress, 0, 0.9);
    TWorksheet worksheet;
    if (report != nullptr) {
        // The report reads the texts whole, so they are taken first and then moved into Convert
        // rather than converted as they come.
        SheetTexts texts = TakeSheetTexts(source, index, taking);
        *report = WorksheetReport(texts);
        worksheet.Convert(std::move(texts.Sheet), std::move(texts.Styles), converting);
    } else if (taking == Taking::Last) {
        source.ConvertTakenSheetInto(index, worksheet, converting);
    } else {
        source.ConvertSheetInto(index, worksheet, converting);
    }
    worksheet.WriteSourceCode(write, StepOf(progress, 0.9, 1));
}

std::string_view SourceExtension(const Options&) {
    return "txt";
}

} // namespace vellorin::cli
