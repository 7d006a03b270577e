#pragma once
// BIFF records read one after another from the workbook stream, from a given offset: a
// record's type, its data, and the data of the CONTINUE records that follow it where the
// caller asks for them. The fields of a record's data are read through RecordFields.h, which
// also gives the one rule for a record cut short.

#include "CompoundFile.h"
#include "RecordFields.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellorin::xls {

struct Record {
    std::uint16_t Type = 0;
    std::uint64_t Offset = 0; // of its header in the stream
    std::string Data;
    // Where the data of each CONTINUE record joined to this one begins.
    std::vector<std::size_t> Continues;
};

class RecordReader {
public:
    // `chunk`: how much of the stream is read at a time (small for a look at a few records).
    RecordReader(const CompoundFile& file, std::uint64_t start, std::string fileName,
                 std::size_t chunk = std::size_t{1} << 20);

    // The next record; false at the end of the stream. Throws XlsError when a record's
    // length runs past the end of the stream.
    bool Next(Record& record);
    // The same, with the CONTINUE records that follow joined to it.
    bool NextJoined(Record& record);
    std::uint64_t Offset() const { return mOffset; }

    // A look at the next record without reading it: its type, its length and its first
    // bytes (up to 8). False at the end of the stream, or when its header is cut short.
    struct Glance {
        std::uint16_t Type = 0;
        std::uint16_t Length = 0;
        std::string_view Start;
    };
    bool Peek(Glance& glance);
    // Steps over the next record and the CONTINUE records that follow it.
    void Skip();

private:
    bool
    Fill(std::size_t need); // makes `need` bytes available from mOffset, if the stream has them
    std::uint16_t PeekType();

    const CompoundFile& mFile;
    std::string mFileName;
    std::uint64_t mOffset;
    std::string mBuffer;
    std::uint64_t mBufferStart = 0;
    std::size_t mChunk;
    bool PeekAcross(Glance& glance); // Peek, reading more of the stream first
};

inline bool RecordReader::Peek(Glance& glance) {
    // Mostly the record lies in the buffer already.
    const std::uint64_t at = mOffset - mBufferStart;
    if (mOffset < mBufferStart || at + 12 > mBuffer.size()) {
        return PeekAcross(glance);
    }
    const std::string_view bytes = std::string_view(mBuffer).substr(at);
    glance.Type = Read16(bytes, 0);
    glance.Length = Read16(bytes, 2);
    glance.Start = bytes.substr(4, glance.Length < 8 ? glance.Length : 8);
    return true;
}

// A cell range as BIFF8 stores it (Ref8): 0-based, first and last row and column.
struct CellRange {
    std::uint16_t FirstRow = 0, LastRow = 0, FirstCol = 0, LastCol = 0;
};
// The ranges of a range list at `at` (a 16-bit count, then the ranges): as many of them as the
// data holds when the count claims more.
std::vector<CellRange> ReadRanges(std::string_view data, std::size_t at);
// An RK number: a 30-bit integer or the top of a double, optionally divided by 100.
double RkValue(std::uint32_t rk);

} // namespace vellorin::xls
