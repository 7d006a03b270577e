#pragma once
// Cell and Row elements as Excel writes them: attributes in Excel's order, the Data start
// tag moved to a continuation line when the Cell line has grown past the margin.

#include "XmlOut.h"

#include <cstdint>
#include <string_view>

namespace vellorin::bench {

// Built by chaining: Cell("s62").At(6).Across(2).WithFormula("=RC[-1]").
struct CellAttributes {
    std::int64_t Index = 0; // 0: no ss:Index
    std::int64_t MergeAcross = 0;
    std::int64_t MergeDown = 0;
    std::string_view Style;
    std::string_view Formula;

    CellAttributes& At(std::int64_t index) {
        Index = index;
        return *this;
    }
    CellAttributes& Across(std::int64_t columns) {
        MergeAcross = columns;
        return *this;
    }
    CellAttributes& Down(std::int64_t rows) {
        MergeDown = rows;
        return *this;
    }
    CellAttributes& WithFormula(std::string_view formula) {
        Formula = formula;
        return *this;
    }
};

inline CellAttributes Cell(std::string_view style) {
    CellAttributes cell;
    cell.Style = style;
    return cell;
}

struct RowAttributes {
    std::int64_t Index = 0;
    bool FixedHeight = false; // ss:AutoFitHeight="0"
    std::string_view Height;
    bool Hidden = false;
    std::string_view Style;

    RowAttributes& At(std::int64_t index) {
        Index = index;
        return *this;
    }
    // ss:AutoFitHeight="0", with ss:Height when `height` is not empty.
    RowAttributes& Fixed(std::string_view height) {
        FixedHeight = true;
        Height = height;
        return *this;
    }
    RowAttributes& Hide() {
        Hidden = true;
        return *this;
    }
    RowAttributes& Styled(std::string_view style) {
        Style = style;
        return *this;
    }
};

inline RowAttributes Row() {
    return {};
}

inline constexpr int RowLevel = 3;
inline constexpr int CellLevel = 4;

void OpenRow(XmlOut& out, const RowAttributes& row);
// A Row element with no cells: "<Row .../>".
void EmptyRow(XmlOut& out, const RowAttributes& row);
void CloseRow(XmlOut& out);

// Writes the Cell start tag, "<Data", its ss:Type and the closing ">" of the Data start
// tag; the caller writes the value and then calls CloseDataCell.
void OpenDataCell(XmlOut& out, const CellAttributes& cell, std::string_view type);
void CloseDataCell(XmlOut& out);

// A Cell with no Data element: "<Cell .../>".
void EmptyCell(XmlOut& out, const CellAttributes& cell);

void StringCell(XmlOut& out, const CellAttributes& cell, std::string_view value);
void NumberCell(XmlOut& out, const CellAttributes& cell, double value);
void IntegerCell(XmlOut& out, const CellAttributes& cell, std::int64_t value);
// A number held in hundredths, written as Excel writes it (no trailing zeros).
void CentsCell(XmlOut& out, const CellAttributes& cell, std::int64_t cents);
// Excel's DateTime value for a day counted from 2023-01-01.
void DateCell(XmlOut& out, const CellAttributes& cell, std::int64_t day);

void PutCents(XmlOut& out, std::int64_t cents);
void PutDate(XmlOut& out, std::int64_t day);

} // namespace vellorin::bench
