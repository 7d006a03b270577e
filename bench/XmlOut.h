#pragma once
// A buffered writer for Excel-shaped XML: CRLF line ends, indentation by nesting level,
// and start tags wrapped onto a continuation line when an attribute would pass the
// right margin, as Excel wraps them.

#include "WorkbookGenerator.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace vellorin::bench {

class XmlOut {
public:
    // Without a sink the writer only counts bytes (used to measure sample output).
    explicit XmlOut(const ByteSink* sink);
    XmlOut(const XmlOut&) = delete;
    XmlOut& operator=(const XmlOut&) = delete;

    void Put(std::string_view text);
    void Put(char c);
    void PutInt(std::int64_t value);
    void PutDouble(double value);

    // Starts a line: `level` blanks of indentation.
    void Indent(int level);
    // Ends the current line with CRLF.
    void EndLine();
    // Writes a block of lines given with "\n" ends, each ended with CRLF.
    void PutLines(std::string_view lines);

    // Writes ` name="value"`, or wraps to a new line indented by `wrapLevel` first when
    // the attribute would pass the right margin.
    void Attr(std::string_view name, std::string_view value, int wrapLevel);
    void Attr(std::string_view name, std::int64_t value, int wrapLevel);
    // Like Attr for the bare token that follows a wrap point (for example "<Data").
    void WrapPoint(std::size_t nextLength, int wrapLevel);

    void Flush();
    std::uint64_t Bytes() const { return mFlushed + mPos; }

private:
    void Spill(std::string_view text);

    const ByteSink* mSink;
    std::vector<char> mBuffer;
    std::size_t mPos = 0;
    std::uint64_t mFlushed = 0;
    std::size_t mColumn = 0;
};

} // namespace vellorin::bench
