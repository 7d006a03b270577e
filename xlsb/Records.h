#pragma once
// BIFF12 records: the framing of a binary part (a record type and a size, each a little-endian
// varint of 7-bit groups, at most 2 bytes for the type and 4 for the size) and the fields of a
// record's data, every read checked against the record's end. Internal to the .xlsb reader.

#include "XlsbError.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vellorin::xlsb {

// The record types the reader decodes (MS-XLSB 2.3.2 lists them all).
enum Brt : std::uint16_t {
    RowHdr = 0,
    CellBlank = 1,
    CellRk = 2,
    CellError = 3,
    CellBool = 4,
    CellReal = 5,
    CellSt = 6,
    CellIsst = 7,
    FmlaString = 8,
    FmlaNum = 9,
    FmlaBool = 10,
    FmlaError = 11,
    SstItem = 19,
    Name = 39,
    Font = 43,
    Fmt = 44,
    Fill = 45,
    Border = 46,
    Xf = 47,
    Style = 48,
    ColInfo = 60,
    CellRString = 62,
    DVal = 64,
    BeginSheet = 129,
    BeginSheetData = 145,
    EndSheetData = 146,
    BeginBook = 131,
    BeginWsView = 137,
    WsProp = 147,
    WsDim = 148,
    Pane = 151,
    Sel = 152,
    WbProp = 153,
    BundleSh = 156,
    BeginAFilter = 161,
    MergeCell = 176,
    BeginStyleSheet = 278,
    BeginExternals = 353,
    SupBookSrc = 355,
    SupSelf = 357,
    SupSame = 358,
    ExternSheet = 362,
    ArrFmla = 426,
    ShrFmla = 427,
    BeginConditionalFormatting = 461,
    EndConditionalFormatting = 462,
    BeginCfRule = 463,
    EndCfRule = 464,
    IndexedColor = 475,
    Margins = 476,
    PrintOptions = 477,
    PageSetup = 478,
    BeginHeaderFooter = 479,
    WsFmtInfo = 485,
    Hlink = 494,
    BeginDxfs = 505,
    Dxf = 507,
    SheetProtection = 535,
    BeginCellStyleXfs = 626,
    BeginCellXfs = 617,
    CommentAuthor = 632,
    BeginComment = 635,
    CommentText = 637,
    EndComment = 636,
    PlaceholderName = 664,
    SupAddin = 666,
    BeginDVals = 573,
    EndDVals = 574,
};

// One record: its type and its data, a view into the part.
struct Record {
    std::uint16_t Type = 0;
    std::string_view Data;
};

// The records of a part, one after another. Throws XlsbError on a varint longer than its
// limit or a size past the end of the part.
class RecordStream {
public:
    RecordStream(std::string_view part, std::string partName)
        : mPart(part), mName(std::move(partName)) {}
    bool Next(Record& record) {
        // Most records have a 1-byte type and a 1-byte size.
        if (mPart.size() - mPos >= 2 && mPos < mPart.size()) {
            const auto type = static_cast<std::uint8_t>(mPart[mPos]);
            const auto size = static_cast<std::uint8_t>(mPart[mPos + 1]);
            if ((type & 0x80) == 0 && (size & 0x80) == 0 && size <= mPart.size() - mPos - 2) {
                record.Type = type;
                record.Data = mPart.substr(mPos + 2, size);
                mPos += 2u + size;
                return true;
            }
        }
        return NextSlowly(record);
    }
    std::size_t Position() const { return mPos; }
    const std::string& Name() const { return mName; }

private:
    bool NextSlowly(Record& record);
    std::string_view mPart;
    std::string mName;
    std::size_t mPos = 0;
};

// The fields of one record's data.
class Fields {
public:
    explicit Fields(std::string_view data, const char* record = "a record")
        : mData(data), mRecord(record) {}

    std::size_t Left() const { return mData.size() - mPos; }
    std::size_t Position() const { return mPos; }
    void Need(std::size_t count) const {
        if (count > mData.size() - mPos) {
            Short();
        }
    }
    void Skip(std::size_t count) {
        Need(count);
        mPos += count;
    }
    std::uint8_t U8() {
        Need(1);
        return static_cast<std::uint8_t>(mData[mPos++]);
    }
    std::uint16_t U16() {
        Need(2);
        const auto* p = reinterpret_cast<const std::uint8_t*>(mData.data() + mPos);
        mPos += 2;
        return static_cast<std::uint16_t>(p[0] | p[1] << 8);
    }
    std::uint32_t U32() {
        Need(4);
        const auto* p = reinterpret_cast<const std::uint8_t*>(mData.data() + mPos);
        mPos += 4;
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    double F64();
    // RkNumber (MS-XLSB 2.5.122).
    double Rk();
    // XLWideString (MS-XLSB 2.5.168): a 4-byte count of UTF-16 units and the units, as UTF-8.
    std::string WideString();
    // XLNullableWideString (2.5.166): the same, 0xFFFFFFFF for none (read as "").
    std::string NullableWideString();
    // The next `count` bytes, unread.
    std::string_view Bytes(std::size_t count);

private:
    [[noreturn]] void Short() const;
    std::string_view mData;
    const char* mRecord;
    std::size_t mPos = 0;
};

// Appends UTF-16LE units as UTF-8; a lone surrogate becomes U+FFFD.
void AppendUtf16(std::string& out, std::string_view units);

} // namespace vellorin::xlsb
