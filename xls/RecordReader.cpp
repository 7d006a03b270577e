#include "RecordReader.h"

#include "RecordTypes.h"
#include "XlsError.h"

#include <algorithm>
#include <cstring>

namespace vellorin::xls {

RecordReader::RecordReader(const CompoundFile& file, std::uint64_t start, std::string fileName,
                           std::size_t chunk)
    : mFile(file), mFileName(std::move(fileName)), mOffset(start), mBufferStart(start),
      mChunk(chunk) {}

bool RecordReader::Fill(std::size_t need) {
    const std::uint64_t have = mBufferStart + mBuffer.size();
    if (mOffset >= mBufferStart && mOffset + need <= have) {
        return true;
    }
    if (mOffset + need > mFile.StreamSize()) {
        return false;
    }
    // What is left of the buffer moves to its front, and the rest is read after it, in the
    // same room.
    std::size_t kept = 0;
    if (mOffset >= mBufferStart && mOffset < have) {
        kept = static_cast<std::size_t>(have - mOffset);
        mBuffer.erase(0, mBuffer.size() - kept);
    }
    const std::uint64_t left = mFile.StreamSize() - (mOffset + kept);
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(std::max(mChunk, need - kept), left));
    mBuffer.resize(kept + wanted);
    const std::size_t read = mFile.ReadInto(mOffset + kept, mBuffer.data() + kept, wanted);
    mBuffer.resize(kept + read);
    mBufferStart = mOffset;
    return mBuffer.size() >= need;
}

bool RecordReader::PeekAcross(Glance& glance) {
    if (!Fill(4)) {
        return false;
    }
    std::size_t at = static_cast<std::size_t>(mOffset - mBufferStart);
    glance.Type = Read16(mBuffer, at);
    glance.Length = Read16(mBuffer, at + 2);
    const std::size_t start = std::min<std::size_t>(glance.Length, 8);
    if (!Fill(4 + start)) {
        return false;
    }
    at = static_cast<std::size_t>(mOffset - mBufferStart);
    glance.Start = std::string_view(mBuffer).substr(at + 4, start);
    return true;
}

void RecordReader::Skip() {
    Glance glance;
    if (!Peek(glance)) {
        mOffset = mFile.StreamSize();
        return;
    }
    mOffset += 4 + std::uint64_t{glance.Length};
    while (Peek(glance) && glance.Type == RecordType::Continue) {
        mOffset += 4 + std::uint64_t{glance.Length};
    }
}

std::uint16_t RecordReader::PeekType() {
    if (!Fill(4)) {
        return 0xFFFF;
    }
    return Read16(mBuffer, static_cast<std::size_t>(mOffset - mBufferStart));
}

bool RecordReader::Next(Record& record) {
    if (mOffset >= mFile.StreamSize()) {
        return false;
    }
    if (!Fill(4)) {
        throw XlsError(mFileName + ": the workbook stream ends inside a record header at offset " +
                       std::to_string(mOffset));
    }
    const std::size_t at = static_cast<std::size_t>(mOffset - mBufferStart);
    record.Type = Read16(mBuffer, at);
    const std::uint16_t length = Read16(mBuffer, at + 2);
    record.Offset = mOffset;
    record.Continues.clear();
    if (!Fill(4 + std::size_t{length})) {
        throw XlsError(mFileName + ": record " + RecordName(record.Type) + " at offset " +
                       std::to_string(mOffset) + " runs past the end of the workbook stream");
    }
    const std::size_t dataAt = static_cast<std::size_t>(mOffset - mBufferStart) + 4;
    record.Data.assign(mBuffer, dataAt, length);
    mOffset += 4 + std::uint64_t{length};
    return true;
}

bool RecordReader::NextJoined(Record& record) {
    if (!Next(record)) {
        return false;
    }
    Record piece;
    while (PeekType() == RecordType::Continue && Next(piece)) {
        record.Continues.push_back(record.Data.size());
        record.Data += piece.Data;
    }
    return true;
}

std::vector<CellRange> ReadRanges(std::string_view data, std::size_t at) {
    std::vector<CellRange> ranges;
    if (at > data.size()) {
        return ranges;
    }
    const std::size_t count = std::min<std::size_t>(Read16(data, at), (data.size() - at) / 8);
    ranges.reserve(count);
    for (std::size_t k = 0, p = at + 2; k < count && p + 8 <= data.size(); ++k, p += 8) {
        ranges.push_back(
            {Read16(data, p), Read16(data, p + 2), Read16(data, p + 4), Read16(data, p + 6)});
    }
    return ranges;
}

double RkValue(std::uint32_t rk) {
    double value = 0;
    if (rk & 2) {
        value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, 8);
    }
    return (rk & 1) ? value / 100 : value;
}

} // namespace vellorin::xls
