/*
 * Turns a place named in a report into a cell or a row, then finds the first generated statement
 * that writes it. Parse accepts a cell reference of letters then digits, or a row range of which
 * only the first row is kept. FirstLineWriting scans the code for SetCell calls at the start of a
 * line whose first two numbers match.
 */
#include "CodePlaces.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>

namespace vellorin::CodePlaces {

namespace {

// Reads "N, " or "N)" or "N," at `at`, moving past the number.
bool ReadNumber(std::string_view text, std::size_t& at, std::int64_t& value) {
    const char* begin = text.data() + at;
    // from_chars accepts a leading minus; with no digit at `at` the read fails and `at` is left
    // unchanged.
    const auto result = std::from_chars(begin, text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr == begin) {
        return false;
    }
    at = static_cast<std::size_t>(result.ptr - text.data());
    return true;
}

} // namespace

std::optional<Place> Parse(const QString& place) {
    // Letters are read in base 26 with A as 1: "B7" gives column 2, row 7, and "AB3" gives 1*26 +
    // 2 = 28.
    static const QRegularExpression cell(QStringLiteral("^\\s*([A-Za-z]{1,3})([0-9]{1,7})\\b"));
    static const QRegularExpression rows(QStringLiteral("^\\s*([0-9]{1,7}):[0-9]{1,7}\\s*$"));
    if (const auto match = cell.match(place); match.hasMatch()) {
        std::int64_t column = 0;
        for (const QChar c : match.capturedView(1)) {
            column = column * 26 + (c.toUpper().unicode() - 'A' + 1);
        }
        return Place{column, match.capturedView(2).toLongLong()};
    }
    if (const auto match = rows.match(place); match.hasMatch()) {
        return Place{0, match.capturedView(1).toLongLong()};
    }
    return std::nullopt;
}

std::optional<std::int64_t> FirstLineWriting(std::string_view code, const Place& place) {
    constexpr std::string_view kCall = "xl.SetCell";
    for (std::size_t at = code.find(kCall); at != std::string_view::npos;
         at = code.find(kCall, at + kCall.size())) {
        // Only a statement at the start of its line.
        if (at != 0 && code[at - 1] != '\n') {
            continue;
        }
        const std::size_t open = code.find('(', at);
        const std::size_t end = code.find('\n', at);
        if (open == std::string_view::npos || open > end) {
            continue;
        }
        std::size_t p = open + 1;
        std::int64_t column = 0, row = 0;
        if (!ReadNumber(code, p, column) || code.substr(p, 2) != ", ") {
            continue;
        }
        p += 2;
        if (!ReadNumber(code, p, row)) {
            continue;
        }
        if (row == place.Row && (place.Column == 0 || column == place.Column)) {
            return 1 +
                   std::count(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(at), '\n');
        }
    }
    return std::nullopt;
}

} // namespace vellorin::CodePlaces
