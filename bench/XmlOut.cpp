/*
 * Collects output in a one-megabyte buffer and hands each full buffer to the sink in order, while
 * counting the current column so that Attr and WrapPoint can tell whether the next token fits
 * inside the right margin. Every Put moves the column forward by the bytes it writes; Indent and
 * EndLine set it outright. Bytes reports flushed plus buffered bytes, and without a sink the
 * flushed data is counted but dropped. Bytes still in the buffer reach the sink only when Flush is
 * called.
 */
#include "XmlOut.h"

#include <charconv>
#include <cstring>

namespace vellorin::bench {
namespace {

constexpr std::size_t BufferSize = 1u << 20;
// Excel moves an attribute to a continuation line when it would end past this column.
constexpr std::size_t RightMargin = 80;
// Indent takes a prefix of this run of 32 blanks.
constexpr std::string_view Blanks = "                                ";

} // namespace

XmlOut::XmlOut(const ByteSink* sink) : mSink(sink), mBuffer(BufferSize) {}

void XmlOut::Put(std::string_view text) {
    // Text that does not fit in the space left goes to Spill, which keeps the order of the output.
    if (text.size() > mBuffer.size() - mPos) {
        Spill(text);
    } else {
        std::memcpy(mBuffer.data() + mPos, text.data(), text.size());
        mPos += text.size();
    }
    mColumn += text.size();
}

void XmlOut::Put(char c) {
    if (mPos == mBuffer.size()) {
        Flush();
    }
    mBuffer[mPos++] = c;
    ++mColumn;
}

void XmlOut::PutInt(std::int64_t value) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    Put(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

void XmlOut::PutDouble(double value) {
    char digits[32];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    Put(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

void XmlOut::Indent(int level) {
    Put(Blanks.substr(0, static_cast<std::size_t>(level)));
    // The column is set outright, because Put has just added level to whatever column was there
    // before.
    mColumn = static_cast<std::size_t>(level);
}

void XmlOut::EndLine() {
    Put("\r\n");
    mColumn = 0;
}

void XmlOut::PutLines(std::string_view lines) {
    while (!lines.empty()) {
        auto end = lines.find('\n');
        Put(lines.substr(0, end));
        EndLine();
        lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
    }
}

void XmlOut::WrapPoint(std::size_t nextLength, int wrapLevel) {
    // The length excludes the separating blank. For example, at column 70, ss:Color="#000000"
    // needs 8 + 7 + 3 = 18, and 88 > 80, so the attribute wraps.
    if (mColumn + nextLength > RightMargin) {
        EndLine();
        Indent(wrapLevel);
    } else {
        Put(' ');
    }
}

void XmlOut::Attr(std::string_view name, std::string_view value, int wrapLevel) {
    WrapPoint(name.size() + value.size() + 3, wrapLevel);
    Put(name);
    Put("=\"");
    Put(value);
    Put('"');
}

void XmlOut::Attr(std::string_view name, std::int64_t value, int wrapLevel) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    Attr(name, std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)), wrapLevel);
}

void XmlOut::Flush() {
    if (mPos > 0 && mSink != nullptr) {
        (*mSink)(std::string_view(mBuffer.data(), mPos));
    }
    // The count grows even without a sink, which is how output can be measured without being kept.
    mFlushed += mPos;
    mPos = 0;
}

void XmlOut::Spill(std::string_view text) {
    Flush();
    // Text at least as large as the whole buffer cannot be staged, so it goes straight to the sink
    // after the earlier bytes.
    if (text.size() >= mBuffer.size()) {
        if (mSink != nullptr) {
            (*mSink)(text);
        }
        mFlushed += text.size();
        return;
    }
    std::memcpy(mBuffer.data(), text.data(), text.size());
    mPos = text.size();
}

} // namespace vellorin::bench
