#pragma once
// The converter for one worksheet: Convert it, then read SourceCode.

#include "CellStore.h"
#include "Progress.h"
#include "Records.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vellorin {

class RowFeed;
class SheetText;
class StyleResolver;

class TWorksheet {
public:
    TWorksheet();
    ~TWorksheet();
    TWorksheet(TWorksheet&&) noexcept;
    TWorksheet& operator=(TWorksheet&&) noexcept;

    // Converts one worksheet; every caller that turns a worksheet into source starts here.
    // Drops whatever an earlier conversion left, then parses `sheet` (a Worksheet element)
    // with the Styles element `styleSheet`; SourceCode() or WriteSourceCode() then give the
    // result. The worksheet text is parsed in place, so it is taken over rather than copied
    // (a caller that still needs it passes a copy). As with the setters below, nothing is
    // parsed without a styles text. `progress` follows the reading of the rows, which is
    // most of the parse.
    void Convert(std::string sheet, std::string styleSheet, const Progress& progress = {});

    // Converts a worksheet whose text comes in pieces, as a format reader writes it, so that
    // the whole text is never held: BeginRows with the text before its first row, AddRows
    // with whole rows as they come, EndRows with the text from "</Table>" on and the styles
    // text. The result is Convert's for the text the pieces make when the elements the
    // conversion cuts out (Names, Column, WorksheetOptions, ConditionalFormatting) stand
    // outside the rows, as a format reader writes them. DropRows forgets the rows given so
    // far, which then come again.
    void BeginRows(std::string head);
    void AddRows(std::string& rows); // may change the text
    void DropRows();
    void EndRows(std::string tail, std::string styleSheet);

    // Empties both texts and all record lists.
    void Reset();

    // The generated source of the parsed lists.
    std::string SourceCode() const;
    // The same text, handed to `sink` in pieces (for writing huge outputs without
    // holding them whole). `progress` follows the cells written.
    void WriteSourceCode(const std::function<void(std::string_view)>& sink,
                         const Progress& progress = {}) const;

    // The generated name of a source style ID, or the ID itself when no record has it.
    std::string StyleNewName(std::string_view styleId) const;

    // The steps Convert takes, for callers that need them one at a time. Setting one text
    // parses the worksheet when the other text is not empty; a parse appends to the lists.
    const std::string& Sheet() const { return mSheet; }
    void SetSheet(std::string text);
    // The same for a caller that needs the text no longer: when the styles text is already
    // set, the parse works in the given text itself instead of a copy, and Sheet() stays
    // empty, so a huge worksheet is never held twice. Without a styles text the text is
    // kept as SetSheet keeps it, and a later SetStyleSheet parses a copy of it.
    void SetSheetConsumed(std::string text);
    const std::string& StyleSheet() const { return mStyleSheet; }
    void SetStyleSheet(std::string text);

    // Read access to the parsed lists.
    std::vector<structCell> CellRecords() const;
    const std::vector<structStyle>& StyleRecords() const { return Styles; }
    const std::vector<structColumn>& ColumnRecords() const { return Cols; }
    const std::vector<structConFormat>& ConFormatRecords() const { return ConFormats; }

    std::vector<structCond> Conditions;

private:
    void Process();
    void Process(std::string& text);
    // Cuts out of the text what stands outside its rows, reading Column elements and
    // conditional formats on the way.
    // What a text given to the strip steps holds of a worksheet: all of it, or, when its
    // rows come in pieces, what stands before the first row (the head: the worksheet and
    // table open there) or after the last (the tail: they close there).
    enum class Piece { Whole, Head, Tail };
    void StripOutside(SheetText& text, Piece piece);
    void StripOutside(std::string& text, Piece piece);

    void StripWorksheet(SheetText& text, Piece piece);
    void StripTable(SheetText& text, Piece piece);
    void StripColumns(SheetText& text);
    void StripNames(SheetText& text);
    void StripWorksheetOptions(SheetText& text);
    void StripAutoHeight(SheetText& text);
    void AddColumn(std::string_view element);

    void DoConFormat(SheetText& text);
    void AddConFormat(std::string_view block);

    void DoTheRows(std::string_view all);

    void CalculateStylesRequired();
    void DoStyles(const std::vector<std::string>& styleIds);
    const std::string& NewNameOf(const CellStore::View& cell, std::vector<std::string>& newNames,
                                 std::vector<bool>& named) const;
    structStyle ReturnNewStyle(StyleResolver& resolver, std::string_view styleId) const;

    std::string mSheet;
    // The rows of a worksheet that comes in pieces, and what its text held before them.
    std::unique_ptr<RowFeed> mFeed;
    std::string mHeadRest;
    // Told how far the rows are read during a Convert that asked for it; empty otherwise.
    const Progress* mProgress = nullptr;
    CellStore Cells;
    std::vector<structStyle> Styles;
    std::string mStyleSheet;
    std::vector<structColumn> Cols;
    std::vector<structConFormat> ConFormats;

    // Column number of the last Column element's last record, kept even when that
    // record lay outside the worksheet and was not stored.
    std::int64_t mLastColumn = 0;
    // Case-folded style Name -> index of its first record in Styles.
    std::unordered_map<std::string, std::size_t> mStyleIndex;
};

} // namespace vellorin
