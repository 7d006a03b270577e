#include "TWorksheet.h"

#include "HugePages.h"
#include "RowFeed.h"
#include "SheetText.h"
#include "StyleResolver.h"
#include "TextOps.h"

#include <cstdio>
#include <unordered_set>

namespace vellorin {

TWorksheet::~TWorksheet() = default;
TWorksheet::TWorksheet(TWorksheet&&) noexcept = default;
TWorksheet& TWorksheet::operator=(TWorksheet&&) noexcept = default;

TWorksheet::TWorksheet() {
    Reset();
}

void TWorksheet::Convert(std::string sheet, std::string styleSheet, const Progress& progress) {
    Reset();
    SetStyleSheet(std::move(styleSheet));
    // The rows are told as they are read; the callback is the caller's, for this call only.
    struct Listening {
        const Progress*& Listener;
        ~Listening() { Listener = nullptr; }
    } listening{mProgress};
    mProgress = progress ? &progress : nullptr;
    SetSheetConsumed(std::move(sheet));
    if (progress) {
        progress(1.0);
    }
}

void TWorksheet::Reset() {
    mSheet.clear();
    mStyleSheet.clear();
    Cells.Clear();
    Styles.clear();
    Cols.clear();
    ConFormats.clear();
    Conditions.clear();
    mLastColumn = 0;
    mStyleIndex.clear();
    mFeed.reset();
    mHeadRest.clear();
}

void TWorksheet::SetSheet(std::string text) {
    mSheet = std::move(text);
    if (!mStyleSheet.empty()) {
        Process();
    }
}

void TWorksheet::SetSheetConsumed(std::string text) {
    if (mStyleSheet.empty()) {
        SetSheet(std::move(text));
        return;
    }
    mSheet.clear();
    Process(text);
}

void TWorksheet::SetStyleSheet(std::string text) {
    mStyleSheet = std::move(text);
    if (!mSheet.empty()) {
        Process();
    }
}

void TWorksheet::Process() {
    std::string text; // the stored text is never changed by a parse
    ReserveLarge(text, mSheet.size());
    text.assign(mSheet);
    Process(text);
}

void TWorksheet::Process(std::string& text) {
    SheetText sheet(text);
    sheet.MarkQuietStretch();
    StripOutside(sheet, Piece::Whole);
    // A large text lends its buffer to the cells, which then take memory already in use.
    constexpr std::size_t kLeastLentText = std::size_t{4} << 20;
    if (text.size() < kLeastLentText) {
        DoTheRows(sheet.View());
    } else {
        Cells.BeginLoan(text.data());
        try {
            DoTheRows(sheet.View());
        } catch (...) {
            Cells.EndLoan(std::move(text));
            throw;
        }
        Cells.EndLoan(std::move(text));
    }
    CalculateStylesRequired();
}

void TWorksheet::StripOutside(SheetText& sheet, Piece piece) {
    StripWorksheet(sheet, piece);
    StripTable(sheet, piece);
    StripColumns(sheet);
    StripNames(sheet);
    StripWorksheetOptions(sheet);
    StripAutoHeight(sheet);
    DoConFormat(sheet);
}

void TWorksheet::StripOutside(std::string& text, Piece piece) {
    SheetText sheet(text);
    StripOutside(sheet, piece);
    sheet.Settle();
}

void TWorksheet::BeginRows(std::string head) {
    Reset();
    StripOutside(head, Piece::Head);
    mHeadRest = std::move(head);
    DropRows();
}

void TWorksheet::DropRows() {
    Cells.Clear();
    mFeed = std::make_unique<RowFeed>(Cells);
    mFeed->Add(mHeadRest, false);
}

void TWorksheet::AddRows(std::string& rows) {
    if (!mFeed) {
        return;
    }
    SheetText text(rows);
    StripAutoHeight(text); // rows hold nothing else to cut out
    mFeed->Add(text.View(), false);
}

void TWorksheet::EndRows(std::string tail, std::string styleSheet) {
    if (!mFeed) {
        return;
    }
    StripOutside(tail, Piece::Tail);
    mFeed->Add(tail, true);
    mFeed.reset();
    mHeadRest.clear();
    // As Convert, nothing is kept without a styles text.
    if (styleSheet.empty()) {
        Reset();
        return;
    }
    mStyleSheet = std::move(styleSheet);
    CalculateStylesRequired();
}

void TWorksheet::CalculateStylesRequired() {
    // Distinct non-empty style IDs in the order the cells first use them, which is the
    // order of their keys: no cell needs to be read again.
    std::vector<std::string> ids;
    std::unordered_set<std::string> seen;
    for (std::uint32_t key = 0; key < Cells.StyleKeyCount(); ++key) {
        const std::string_view style = Cells.StyleOfKey(key);
        if (!style.empty() && seen.insert(FoldText(style)).second) {
            ids.emplace_back(style);
        }
    }
    if (!ids.empty()) {
        DoStyles(ids);
    }
}

void TWorksheet::DoStyles(const std::vector<std::string>& styleIds) {
    StyleResolver resolver(mStyleSheet);
    for (const std::string& id : styleIds) {
        Styles.push_back(ReturnNewStyle(resolver, id));
        mStyleIndex.emplace(FoldText(Styles.back().Name), Styles.size() - 1);
    }
}

structStyle TWorksheet::ReturnNewStyle(StyleResolver& resolver, std::string_view styleId) const {
    structStyle record = resolver.Resolve(styleId);
    char number[32];
    std::snprintf(number, sizeof number, "KXS%06zu", Styles.size());
    AssignCapped(record.NewName, number, structStyle::NewNameCapacity);
    return record;
}

std::vector<structCell> TWorksheet::CellRecords() const {
    std::vector<structCell> records;
    records.reserve(Cells.Size());
    Cells.ForEach(
        [&records](const CellStore::View& cell) { records.push_back(CellStore::Record(cell)); });
    return records;
}

std::string TWorksheet::StyleNewName(std::string_view styleId) const {
    const auto it = mStyleIndex.find(FoldText(styleId));
    return it == mStyleIndex.end() ? std::string(styleId) : Styles[it->second].NewName;
}

} // namespace vellorin
