#pragma once
// The reader every translating format shares: its workbook names the worksheets by the
// 2003 start tags it would write, and translates one worksheet when it is asked for.

#include "FormatReader.h"
#include "SheetWriter.h"
#include "TWorksheet.h"
#include "WorkbookScan.h"
#include "WorkbookText.h"

#include <string>
#include <utility>
#include <vector>

namespace vellorin {

// A worksheet as a format's workbook translates it, with the styles text it goes with.
struct Translation {
    std::string Styles;
    xlsx::TranslatedWorksheet Sheet;
};

template <typename Workbook,
          Translation (*Translate)(Workbook&, std::size_t, const Progress&, const xlsx::TextSink*)>
class TranslatingReader final : public FormatReader {
public:
    explicit TranslatingReader(Workbook workbook) : mWorkbook(std::move(workbook)) {}

    std::vector<std::string> SheetNames() const override {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < mWorkbook.SheetCount(); ++i) {
            names.push_back(WorksheetDisplayName(mWorkbook.WorksheetStartTag(i)));
        }
        return names;
    }

    SheetTexts Sheet(std::size_t i, const Progress& progress) override {
        Translation translated = Translate(mWorkbook, i, progress, nullptr);
        SheetTexts texts;
        texts.Styles = std::move(translated.Styles);
        texts.Sheet = std::move(translated.Sheet.Text);
        texts.PackageLosses = std::move(translated.Sheet.Losses);
        NormaliseWorkbookTextInPlace(texts.Styles);
        NormaliseWorkbookTextInPlace(texts.Sheet);
        return texts;
    }

    void ConvertSheet(std::size_t i, TWorksheet& worksheet, const Progress& progress) override {
        // Each text is normalised on its own: every cut lies between a ">" and a "<".
        xlsx::TextSink sink;
        sink.Head = [&worksheet](std::string& head) {
            NormaliseWorkbookTextInPlace(head);
            worksheet.BeginRows(std::move(head));
        };
        sink.Rows = [&worksheet](std::string& rows) {
            NormaliseWorkbookTextInPlace(rows);
            worksheet.AddRows(rows);
        };
        sink.DropRows = [&worksheet] { worksheet.DropRows(); };
        std::string tail;
        sink.Tail = [&tail](std::string& text) { tail = std::move(text); };
        Translation translated = Translate(mWorkbook, i, progress, &sink);
        NormaliseWorkbookTextInPlace(tail);
        NormaliseWorkbookTextInPlace(translated.Styles);
        worksheet.EndRows(std::move(tail), std::move(translated.Styles));
    }

    void WriteWorkbookText(const std::function<void(std::string_view)>& write,
                           const Progress& progress) override {
        // Each worksheet goes to the document as it is translated; only the styles are held.
        WorkbookTextWriter text;
        xlsx::TextSink sink;
        sink.Head = [&text](std::string& head) {
            text.SheetPiece(head);
            text.MarkRows();
        };
        sink.Rows = [&text](std::string& rows) { text.SheetPiece(rows); };
        sink.DropRows = [&text] { text.DropRows(); };
        sink.Tail = [&text](std::string& tail) { text.SheetPiece(tail); };
        const std::size_t count = mWorkbook.SheetCount();
        for (std::size_t i = 0; i < count; ++i) {
            const double share = 1.0 / static_cast<double>(count);
            text.BeginSheet();
            Translation translated = Translate(mWorkbook, i,
                                               StepOf(progress, share * static_cast<double>(i),
                                                      share * static_cast<double>(i + 1)),
                                               &sink);
            if (!translated.Sheet.Text.empty()) {
                text.SheetPiece(translated.Sheet.Text);
            }
            std::string& merged = translated.Sheet.MergedStyles;
            if (i == 0) {
                // The workbook's styles come first; each worksheet adds its merged areas'.
                std::string& styles = translated.Styles;
                if (styles.ends_with(merged)) {
                    styles.resize(styles.size() - merged.size());
                }
                text.SetStyles(std::move(styles));
                text.SetNames(std::move(translated.Sheet.WorkbookNames));
            }
            text.EndSheet(std::move(merged));
        }
        text.WriteTo(write);
    }

private:
    Workbook mWorkbook;
};

} // namespace vellorin
