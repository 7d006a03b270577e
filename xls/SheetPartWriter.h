#pragma once
// The worksheet part written from one sheet substream: the records are handled as they
// come (SheetPartWriter.cpp, SheetPartFormulas.cpp, SheetPartComments.cpp) and the part is
// written at the end (SheetPartFinish.cpp). Internal to the .xls reader.

#include "ConditionalFormats.h"
#include "FormulaDecoder.h"
#include "Globals.h"
#include "HugePages.h"
#include "RecordReader.h"
#include "SheetPartResult.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vellorin::xls {

// A cell's error as Excel shows it; a code BIFF8 does not define shows #N/A.
std::string CellError(std::uint8_t code);
// Numbers as Excel writes them in a package: 17 significant digits.
std::string NumberText(double value);

class SheetPartWriter {
public:
    SheetPartWriter(const Globals& globals, std::size_t sheetIndex,
                    const std::vector<std::size_t>& cellXf)
        : mGlobals(globals), mCellXf(cellXf) {
        mContext = globals.Formulas;
        mContext.CurrentSheet = static_cast<int>(sheetIndex);
    }

    // Which records Handle reads: all of them (the cells held, and put in row order by
    // Finish), the layout only (the cells only looked at), or the cells only, written in
    // pieces as they come (they came in row order).
    enum class Pass { All, Layout, Cells };
    void SetPass(Pass pass) { mPass = pass; }

    void Handle(const Record& record);
    // A look at a record before it is read: true when the look is all this pass needs of it
    // (a layout pass needs only the row of a cell record, a cells pass nothing of the
    // layout), so that it is stepped over unread.
    bool Glance(const RecordReader::Glance& look);
    // After a layout pass: true when the cells came in row order, so that a cells pass can
    // write them as they come.
    bool CellsInRowOrder() const { return mCellsInOrder; }
    // After a layout or an all pass: the result, but for how the part is written; the text
    // before and after the cell data is kept for Finish and the cells passes.
    SheetPartResult FinishLayout();
    // After an all pass and FinishLayout: the whole part.
    std::string Finish();
    // A cells pass writes the whole part to `sink`: BeginCells, Handle for every record with
    // PassOnCells after each, EndCells. It can be made again and again.
    void BeginCells(const PieceSink& sink);
    void PassOnCells();
    void EndCells();
    // Room for the cells of a substream of `bytes`: address space, touched as it is written.
    void ReserveCells(std::uint64_t bytes) {
        if (bytes < (std::uint64_t{1} << 30)) {
            ReserveLarge(mCellText, 3 * static_cast<std::size_t>(bytes));
            // Its fresh pages are made ready on another thread as the cells are written.
            mCellWarmer.emplace(mCellText.data(), mCellText.capacity(), kWarmAhead);
        }
    }

private:
    struct RowInfo {
        bool Present = false;
        std::uint16_t Height = 0; // twips
        bool CustomHeight = false;
        bool Hidden = false;
        bool Formatted = false;
        std::uint16_t Xf = 0;
    };

    struct SharedFormula {
        std::uint16_t FirstRow, LastRow;
        std::uint8_t FirstCol, LastCol;
        std::string Rgce, Rgcb;
        bool Array = false;
    };

    bool IsCellRecord(std::uint16_t type) const;
    double DefaultRowHeight() const;
    void AppendRowStart(std::string& out, std::uint32_t row, const RowInfo* info) const;
    void OpenRow(std::uint32_t row);
    std::string& Cell(std::uint16_t row, std::uint16_t col, std::uint16_t xf,
                      std::string_view type);
    void CloseCell(std::string& out, std::string_view value);
    void Formula(const Record& record);
    void FlushPendingFormula(const std::string* cachedString);
    std::optional<std::string> Decode(std::string_view rgce, std::string_view rgcb,
                                      std::uint16_t row, std::uint16_t col, FormulaKind kind);

    const Globals& mGlobals;
    const std::vector<std::size_t>& mCellXf;
    FormulaContext mContext;

    Pass mPass = Pass::All;
    std::map<std::uint32_t, RowInfo> mRows;
    // The layout pass looks at the cells' rows and sizes.
    bool mCellsInOrder = true;
    std::uint32_t mLastCellRow = 0;
    std::uint64_t mCellRecordBytes = 0;
    // The part's text before its cell data and after it (FinishLayout).
    std::string mHeadXml, mTailXml;
    // A cells pass: where the written text goes, a piece at a time, and the row being written.
    static constexpr std::size_t kPiece = std::size_t{256} << 10;
    const PieceSink* mSink = nullptr;
    bool mRowOpen = false;
    std::uint32_t mOpenRow = 0;
    std::map<std::uint32_t, RowInfo>::const_iterator mNextRow;
    // The <c> elements in the order they come, in one text; each stretch of it holds cells
    // of one row. Cells come row by row, so a row is mostly one stretch, and the rows'
    // stretches come in order. In a cells pass: the piece being written.
    struct Stretch {
        std::uint32_t Row = 0;
        std::size_t Begin = 0, End = 0;
    };
    std::string mCellText;
    std::vector<Stretch> mStretches;
    static constexpr std::size_t kWarmAhead = std::size_t{8} << 20;
    std::optional<PageWarmer> mCellWarmer;
    std::map<std::pair<std::uint16_t, std::uint16_t>, SharedFormula> mShared; // by anchor
    std::string mMergeXml;
    std::size_t mMergeCount = 0;

    // A FORMULA record waits for the SHRFMLA, ARRAY or STRING records that follow it.
    struct PendingFormula {
        std::uint16_t Row = 0, Col = 0, Xf = 0;
        std::string Rgce, Rgcb;
        std::string Value; // cached number, or the type of the cached value below
        std::string Type;  // "" number, "b", "e", "str"
        bool WantsString = false;
    };
    std::optional<PendingFormula> mPending;
    // A cells pass writes formulas filled down or across as shared groups: by the key of a
    // cell's formula (CellFormulaKey), 0 when one was seen, else the group's index.
    std::unordered_map<std::string, std::size_t> mGroups;
    std::size_t mSharedGroups = 0;
    std::string mFormulaKey;
    static constexpr std::size_t kMostGroups = 1 << 16;

    struct ColumnInfo {
        std::uint16_t First = 0, Last = 0, Width = 0, Xf = 0, Flags = 0;
    };
    std::vector<ColumnInfo> mColumnInfo;
    std::string Columns(double& defaultWidth) const;
    double mDefaultRowHeight = -1;
    std::optional<std::uint16_t> mDefColWidth, mStandardWidth;
    std::uint16_t mWindowFlags = 0x06B6;
    bool mHasWindow = false;
    std::uint32_t mZoom = 100;
    std::optional<std::pair<std::uint16_t, std::uint16_t>> mSplit;
    bool mProtected = false;
    bool mAutoFilter = false; // AUTOFILTERINFO: the range is the sheet's _FilterDatabase name
    std::string AutoFilterRange() const;
    ConditionalFormatReader mConditional;
    std::size_t mCharts = 0, mPictures = 0;
    std::vector<std::string> mPivotRanges;
    // Comments: NOTE records name the cell, the author and the OBJ whose TXO holds the text.
    struct Note {
        std::uint16_t Row = 0, Col = 0, Object = 0;
        std::string Author;
    };
    std::vector<Note> mNotes;
    std::map<std::uint16_t, std::string> mNoteTexts; // by OBJ id
    std::optional<std::uint16_t> mCommentObject;     // the comment OBJ last read
    // OBJ, TXO and NOTE: charts and pictures are counted, comments kept with their text.
    void ObjectRecord(const Record& record);
    std::string CommentsPart() const;
    std::string mValidationXml; // <dataValidation> elements
    std::size_t mValidationCount = 0;
    std::string mLinkXml;                  // <hyperlink> elements
    std::vector<std::string> mLinkTargets; // their targets outside the workbook
    // Page setup (SheetPartPageSetup.cpp): SETUP, HEADER, FOOTER, the margins, centring,
    // printed gridlines and headings, the manual page breaks and WSBOOL's fit to page.
    struct PageBreak {
        std::uint16_t At = 0, First = 0, Last = 0; // the row or column after it; its extent
    };
    struct PageSetup {
        std::string Setup; // the SETUP record's data, "" without one
        std::string Header, Footer;
        double Left = 0.75, Right = 0.75, Top = 1, Bottom = 1; // inches
        bool CenterHorizontal = false, CenterVertical = false, Gridlines = false, Headings = false,
             FitToPage = false;
        std::vector<PageBreak> RowBreaks, ColumnBreaks;
    };
    PageSetup mPageSetup;
    void PageSetupRecord(const Record& record);
    // The printOptions, pageMargins, pageSetup, headerFooter, rowBreaks and colBreaks
    // elements, each only when it says more than the defaults.
    std::string PageSetupXml() const;
    // The <sheetPr> element, or "".
    std::string SheetPropertiesXml() const;
};

} // namespace vellorin::xls
