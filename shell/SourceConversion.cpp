#include "SourceConversion.h"

#include "KxUtils.h"

#include <HugePages.h>
#include <TWorksheet.h>
#include <WorkbookSource.h>

#include <future>
#include <memory>

namespace vellorin {

namespace {

std::string SourceOf(SheetTexts texts, const Progress& progress, CodeStream* stream) {
    // Code runs to about the length of the worksheet text. Room for that is set aside
    // before it is written, so the code is never copied as it grows; pages it never
    // reaches are never touched.
    const std::size_t room = texts.Sheet.size() + texts.Styles.size() + (std::size_t{1} << 20);
    // Reading the rows takes about two fifths of the engine's time, writing the source the
    // rest.
    constexpr double kParsed = 0.4;
    TWorksheet converter;
    converter.Convert(std::move(texts.Sheet), std::move(texts.Styles), // its own copy
                      StepOf(progress, 0.0, kParsed));
    if (stream) {
        // A code line takes at least a few bytes of worksheet text: a cell is some thirty
        // bytes and writes at most five lines.
        stream->SetLineBound(static_cast<long long>(room / 6));
        // The room is only set aside: pages the code never reaches are never touched.
        stream->Reserve(room + room / 2);
        converter.WriteSourceCode([stream](std::string_view piece) { stream->Write(piece); },
                                  StepOf(progress, kParsed, 1.0));
        stream->Close();
        return {};
    }
    std::string code;
    ReserveLarge(code, room);
    converter.WriteSourceCode([&code](std::string_view piece) { code.append(piece); },
                              StepOf(progress, kParsed, 1.0));
    return KxUtils::ASCII(std::move(code));
}

} // namespace

ConvertedSource ConvertWorksheet(const LoadedWorkbook& workbook, std::size_t index,
                                 const ConversionProgress& progress, CodeStream* stream) {
    if (workbook.Source) {
        // The translated workbook's texts exist only for this conversion. The report reads them on
        // a second thread, and lets them go when it is done, while the converter parses a copy: the
        // code is not kept waiting for the report.
        auto texts =
            std::make_shared<SheetTexts>(TextsOfWorksheet(workbook, index, progress.Reading));
        if (progress.Converting) {
            progress.Converting(0.0); // the reading is done
        }
        SheetTexts copy{CopyOfText(texts->Styles), CopyOfText(texts->Sheet), {}};
        std::future<LossReport> losses =
            std::async(std::launch::async, [texts = std::move(texts)]() mutable {
                LossReport report = WorksheetReport(*texts);
                texts.reset();
                return report;
            });
        ConvertedSource source =
            SourceFromBytes(SourceOf(std::move(copy), progress.Converting, stream));
        source.Losses = losses.get();
        return source;
    }
    // The report reads the workbook's own texts on a second thread while the converter
    // parses its copy, so the code is not kept waiting for it.
    std::future<LossReport> losses = std::async(std::launch::async, [&workbook, index] {
        return WorksheetReport(workbook.Sheets.at(index), workbook.RawStyles,
                               workbook.SheetNameLosses.at(index));
    });
    ConvertedSource source =
        SourceFromBytes(SourceOf(TextsOfWorksheet(workbook, index), progress.Converting, stream));
    source.Losses = losses.get();
    return source;
}

ConvertedSource SourceFromBytes(std::string bytes) {
    ConvertedSource source;
    source.Encoding = SourceEncoding::Of(bytes);
    source.LineEnd =
        bytes.find("\r\n") != std::string::npos ? QStringLiteral("\r\n") : QStringLiteral("\n");
    source.Bytes = std::move(bytes);
    return source;
}

} // namespace vellorin
