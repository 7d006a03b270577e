#include "FormulaText.h"

#include "FormulaReference.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vellorin::xls::formula {

namespace {

void AppendColumn(std::string& out, std::uint32_t col) {
    if (col >= 26) {
        out += static_cast<char>('A' + col / 26 - 1);
    }
    out += static_cast<char>('A' + col % 26);
}

void AppendRow(std::string& out, std::uint32_t row, bool absolute) {
    if (absolute) {
        out += '$';
    }
    AppendNumber(out, row + 1);
}

void AppendColumnPart(std::string& out, std::uint32_t col, bool absolute) {
    if (absolute) {
        out += '$';
    }
    AppendColumn(out, col);
}

bool NeedsQuotes(std::string_view sheet) {
    return xlsx::formula::QuoteSheetName(sheet).front() == '\'';
}

void AppendQuotedBody(std::string& out, std::string_view text) {
    for (char c : text) {
        out += c;
        if (c == '\'') {
            out += '\'';
        }
    }
}

} // namespace

std::string NumberText(double value) {
    if (!std::isfinite(value)) {
        return "#NUM!";
    }
    if (value == 0) {
        return "0";
    }
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    // buffer: d.dddddddddddddde[+-]xx
    std::string digits;
    digits += buffer[0];
    const char* p = buffer + 2;
    while (*p != 'e') {
        digits += *p++;
    }
    int exponent = std::atoi(p + 1);
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    std::string text = value < 0 ? "-" : "";
    if (exponent >= 15 || exponent < -9) {
        text += digits[0];
        if (digits.size() > 1) {
            text += '.';
            text.append(digits, 1, std::string::npos);
        }
        text += exponent < 0 ? "E-" : "E+";
        int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10) {
            text += '0';
        }
        text += std::to_string(magnitude);
        return text;
    }
    if (exponent < 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text += digits;
        return text;
    }
    std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
        text += digits;
        text.append(whole - digits.size(), '0');
    } else {
        text.append(digits, 0, whole);
        text += '.';
        text.append(digits, whole, std::string::npos);
    }
    return text;
}

void AppendNumber(std::string& out, std::uint32_t value) {
    char digits[12];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

void AppendCorner(std::string& out, const Corner& corner) {
    if (corner.ColAbsolute) {
        out += '$';
    }
    AppendColumn(out, corner.Col);
    if (corner.RowAbsolute) {
        out += '$';
    }
    AppendNumber(out, corner.Row + 1);
}

void AppendAreaText(std::string& out, const Corner& first, const Corner& last) {
    bool allRows = first.Row == 0 && last.Row == RowCount - 1;
    bool allColumns = first.Col == 0 && last.Col == ColumnCount - 1;
    if (allColumns) {
        AppendRow(out, first.Row, first.RowAbsolute);
        out += ':';
        AppendRow(out, last.Row, last.RowAbsolute);
    } else if (allRows) {
        AppendColumnPart(out, first.Col, first.ColAbsolute);
        out += ':';
        AppendColumnPart(out, last.Col, last.ColAbsolute);
    } else {
        AppendCorner(out, first);
        out += ':';
        AppendCorner(out, last);
    }
}

std::string SheetPrefix(std::string_view book, std::string_view first, std::string_view last) {
    bool range = last != first;
    bool quote = NeedsQuotes(first) || (range && NeedsQuotes(last));
    std::string out;
    if (quote) {
        out += '\'';
    }
    out += book;
    AppendQuotedBody(out, first);
    if (range) {
        out += ':';
        AppendQuotedBody(out, last);
    }
    if (quote) {
        out += '\'';
    }
    return out;
}

} // namespace vellorin::xls::formula
