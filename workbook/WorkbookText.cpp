#include "WorkbookText.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace vellorin {

std::string_view WorkbookTextStart() {
    return "<?xml version=\"1.0\"?>\n"
           "<?mso-application progid=\"Excel.Sheet\"?>\n"
           "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
           " xmlns:o=\"urn:schemas-microsoft-com:office:office\"\n"
           " xmlns:x=\"urn:schemas-microsoft-com:office:excel\"\n"
           " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
           " xmlns:html=\"http://www.w3.org/TR/REC-html40\">\n";
}

std::string_view WorkbookTextEnd() {
    return "</Workbook>\n";
}

void RenumberMergedStyles(std::string& text, std::size_t offset) {
    if (offset == 0) {
        return;
    }
    std::string out;
    out.reserve(text.size() + text.size() / 64);
    std::size_t done = 0;
    // ss:ID="m..." of a <Style>, ss:StyleID="m..." of a cell, row or column.
    constexpr std::string_view marker = "ID=\"m";
    for (std::size_t at = text.find(marker); at != std::string::npos;
         at = text.find(marker, at + marker.size())) {
        const std::size_t digits = at + marker.size();
        std::size_t end = digits;
        std::size_t number = 0;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end - digits < 18) {
            number = number * 10 + static_cast<std::size_t>(text[end] - '0');
            ++end;
        }
        const std::string_view before = std::string_view(text).substr(0, at);
        if (end == digits || end >= text.size() || text[end] != '"' ||
            !(before.ends_with(" ss:") || before.ends_with(" ss:Style"))) {
            continue;
        }
        out.append(text, done, digits - done);
        out += std::to_string(number + offset);
        done = end;
    }
    out.append(text, done, std::string::npos);
    text = std::move(out);
}

WorkbookTextWriter::WorkbookTextWriter() : mSpool(std::tmpfile()) {
    if (mSpool == nullptr) {
        throw std::runtime_error(std::string("cannot make a temporary file: ") +
                                 std::strerror(errno));
    }
}

WorkbookTextWriter::~WorkbookTextWriter() {
    std::fclose(mSpool);
}

void WorkbookTextWriter::Spool(std::string_view piece) {
    if (!piece.empty() && std::fwrite(piece.data(), 1, piece.size(), mSpool) != piece.size()) {
        throw std::runtime_error(std::string("cannot write a temporary file: ") +
                                 std::strerror(errno));
    }
}

void WorkbookTextWriter::BeginSheet() {
    mRowsStart = std::ftell(mSpool);
}

void WorkbookTextWriter::SheetPiece(std::string& piece) {
    RenumberMergedStyles(piece, mMergedCount);
    Spool(piece);
}

void WorkbookTextWriter::MarkRows() {
    mRowsStart = std::ftell(mSpool);
}

void WorkbookTextWriter::DropRows() {
    if (std::fflush(mSpool) != 0 || ::ftruncate(::fileno(mSpool), mRowsStart) != 0 ||
        std::fseek(mSpool, mRowsStart, SEEK_SET) != 0) {
        throw std::runtime_error(std::string("cannot write a temporary file: ") +
                                 std::strerror(errno));
    }
}

void WorkbookTextWriter::EndSheet(std::string mergedStyles) {
    Spool("\n");
    std::size_t count = 0;
    for (std::size_t at = mergedStyles.find("<Style "); at != std::string::npos;
         at = mergedStyles.find("<Style ", at + 1)) {
        ++count;
    }
    RenumberMergedStyles(mergedStyles, mMergedCount);
    mMergedStyles += mergedStyles;
    mMergedCount += count;
}

void WorkbookTextWriter::WriteTo(const TextWriter& write) {
    write(WorkbookTextStart());
    write("<Styles>");
    write(mStyles);
    write(mMergedStyles);
    write("</Styles>\n");
    if (!mNames.empty()) {
        write("<Names>");
        write(mNames);
        write("</Names>\n");
    }
    if (std::fflush(mSpool) != 0 || std::fseek(mSpool, 0, SEEK_SET) != 0) {
        throw std::runtime_error(std::string("cannot read a temporary file: ") +
                                 std::strerror(errno));
    }
    std::string buffer(1 << 20, '\0');
    for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), mSpool)) > 0;) {
        write(std::string_view(buffer.data(), got));
    }
    if (std::ferror(mSpool)) {
        throw std::runtime_error("cannot read a temporary file");
    }
    write(WorkbookTextEnd());
}

} // namespace vellorin
