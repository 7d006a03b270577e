#pragma once
// The reader every translating format shares: its workbook names the worksheets by the
// 2003 start tags it would write, and translates one worksheet when it is asked for.

#include "FormatReader.h"
#include "SheetWriter.h"
#include "WorkbookScan.h"

#include <string>
#include <utility>
#include <vector>

namespace vellorin {

// A worksheet as a format's workbook translates it, with the styles text it goes with.
struct Translation {
    std::string Styles;
    xlsx::TranslatedWorksheet Sheet;
};

template <typename Workbook, Translation (*Translate)(Workbook&, std::size_t, const Progress&)>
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
        Translation translated = Translate(mWorkbook, i, progress);
        SheetTexts texts;
        texts.Styles = std::move(translated.Styles);
        texts.Sheet = std::move(translated.Sheet.Text);
        texts.PackageLosses = std::move(translated.Sheet.Losses);
        NormaliseWorkbookTextInPlace(texts.Styles);
        NormaliseWorkbookTextInPlace(texts.Sheet);
        return texts;
    }

private:
    Workbook mWorkbook;
};

} // namespace vellorin
