#include "CellWriter.h"

namespace vellorin::bench {
namespace {

constexpr int WrapLevel = CellLevel + 2;
constexpr std::int64_t DaysFrom1970To2023 = 19358;

void RowStart(XmlOut& out, const RowAttributes& row) {
    out.Indent(RowLevel);
    out.Put("<Row");
    if (row.Index > 0) {
        out.Attr("ss:Index", row.Index, RowLevel + 1);
    }
    if (row.FixedHeight) {
        out.Attr("ss:AutoFitHeight", "0", RowLevel + 1);
    }
    if (!row.Height.empty()) {
        out.Attr("ss:Height", row.Height, RowLevel + 1);
    }
    if (row.Hidden) {
        out.Attr("ss:Hidden", "1", RowLevel + 1);
    }
    if (!row.Style.empty()) {
        out.Attr("ss:StyleID", row.Style, RowLevel + 1);
    }
}

void CellStart(XmlOut& out, const CellAttributes& cell) {
    out.Indent(CellLevel);
    out.Put("<Cell");
    if (cell.Index > 0) {
        out.Attr("ss:Index", cell.Index, WrapLevel);
    }
    if (cell.MergeAcross > 0) {
        out.Attr("ss:MergeAcross", cell.MergeAcross, WrapLevel);
    }
    if (cell.MergeDown > 0) {
        out.Attr("ss:MergeDown", cell.MergeDown, WrapLevel);
    }
    if (!cell.Style.empty()) {
        out.Attr("ss:StyleID", cell.Style, WrapLevel);
    }
    if (!cell.Formula.empty()) {
        out.Attr("ss:Formula", cell.Formula, WrapLevel);
    }
}

} // namespace

void OpenRow(XmlOut& out, const RowAttributes& row) {
    RowStart(out, row);
    out.Put('>');
    out.EndLine();
}

void EmptyRow(XmlOut& out, const RowAttributes& row) {
    RowStart(out, row);
    out.Put("/>");
    out.EndLine();
}

void CloseRow(XmlOut& out) {
    out.Indent(RowLevel);
    out.Put("</Row>");
    out.EndLine();
}

void OpenDataCell(XmlOut& out, const CellAttributes& cell, std::string_view type) {
    CellStart(out, cell);
    out.Put("><Data");
    out.Attr("ss:Type", type, WrapLevel);
    out.Put('>');
}

void CloseDataCell(XmlOut& out) {
    out.Put("</Data></Cell>");
    out.EndLine();
}

void EmptyCell(XmlOut& out, const CellAttributes& cell) {
    CellStart(out, cell);
    out.Put("/>");
    out.EndLine();
}

void StringCell(XmlOut& out, const CellAttributes& cell, std::string_view value) {
    OpenDataCell(out, cell, "String");
    out.Put(value);
    CloseDataCell(out);
}

void NumberCell(XmlOut& out, const CellAttributes& cell, double value) {
    OpenDataCell(out, cell, "Number");
    out.PutDouble(value);
    CloseDataCell(out);
}

void IntegerCell(XmlOut& out, const CellAttributes& cell, std::int64_t value) {
    OpenDataCell(out, cell, "Number");
    out.PutInt(value);
    CloseDataCell(out);
}

void CentsCell(XmlOut& out, const CellAttributes& cell, std::int64_t cents) {
    OpenDataCell(out, cell, "Number");
    PutCents(out, cents);
    CloseDataCell(out);
}

void DateCell(XmlOut& out, const CellAttributes& cell, std::int64_t day) {
    OpenDataCell(out, cell, "DateTime");
    PutDate(out, day);
    CloseDataCell(out);
}

void PutCents(XmlOut& out, std::int64_t cents) {
    if (cents < 0) {
        out.Put('-');
        cents = -cents;
    }
    out.PutInt(cents / 100);
    std::int64_t fraction = cents % 100;
    if (fraction != 0) {
        out.Put('.');
        out.Put(static_cast<char>('0' + fraction / 10));
        if (fraction % 10 != 0) {
            out.Put(static_cast<char>('0' + fraction % 10));
        }
    }
}

void PutDate(XmlOut& out, std::int64_t day) {
    // Civil date from a day count (days since 1970-01-01), proleptic Gregorian calendar.
    std::int64_t z = day + DaysFrom1970To2023 + 719468;
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    std::int64_t doe = z - era * 146097;
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    char text[] = "0000-00-00T00:00:00.000";
    text[0] = static_cast<char>('0' + y / 1000 % 10);
    text[1] = static_cast<char>('0' + y / 100 % 10);
    text[2] = static_cast<char>('0' + y / 10 % 10);
    text[3] = static_cast<char>('0' + y % 10);
    text[5] = static_cast<char>('0' + m / 10);
    text[6] = static_cast<char>('0' + m % 10);
    text[8] = static_cast<char>('0' + d / 10);
    text[9] = static_cast<char>('0' + d % 10);
    out.Put(std::string_view(text, sizeof text - 1));
}

} // namespace vellorin::bench
