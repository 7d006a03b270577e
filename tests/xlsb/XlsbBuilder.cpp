/*
 * Writes the bytes of small BIFF12 test packages. Data appends little-endian fields to a string,
 * Rec frames that data with its type and size as varints, and XlsbParts collects each sheet's
 * record stream from AddSheet. Zip, called after the sheets are added, builds fixed styles, shared
 * strings, workbook and relationship parts around them and hands the whole map to ZipParts. One
 * counter numbers the sheets, so the nth AddSheet call gives part sheetn.bin, relationship "rIdn"
 * and sheet number n.
 */
#include "XlsbBuilder.h"

#include "PackageBuilder.h"

#include <cstring>

namespace vellorin::test {

// Only the low byte of v is kept, which lets U16 and U32 build little-endian values from it:
// U32(0x12345678) appends 78 56 34 12.
Data& Data::U8(std::uint32_t v) {
    mBytes += static_cast<char>(v & 0xFF);
    return *this;
}
Data& Data::U16(std::uint32_t v) {
    return U8(v).U8(v >> 8);
}
Data& Data::U32(std::uint32_t v) {
    return U16(v).U16(v >> 16);
}
// The double's 8 bytes are copied as the machine holds them.
Data& Data::F64(double v) {
    char bytes[8];
    std::memcpy(bytes, &v, 8);
    mBytes.append(bytes, 8);
    return *this;
}
// A 4-byte character count, then each character as a 2-byte code unit; a byte above 0x7F becomes
// the code unit of the same value, with no UTF-8 decoding.
Data& Data::Wide(const std::string& ascii) {
    U32(static_cast<std::uint32_t>(ascii.size()));
    for (char c : ascii) {
        U16(static_cast<unsigned char>(c));
    }
    return *this;
}
Data& Data::Raw(const std::string& bytes) {
    mBytes += bytes;
    return *this;
}

std::string Rec(std::uint32_t type, const std::string& data) {
    std::string out;
    // Seven bits per byte, low bits first, with the high bit set while more follow: type 611
    // becomes E3 04, and a size of 300 becomes AC 02.
    const auto varint = [&out](std::uint32_t value) {
        do {
            std::uint8_t byte = value & 0x7F;
            value >>= 7;
            if (value != 0) {
                byte |= 0x80;
            }
            out += static_cast<char>(byte);
        } while (value != 0);
    };
    varint(type);
    varint(static_cast<std::uint32_t>(data.size()));
    return out + data;
}

Data CellHead(std::uint32_t col, std::uint32_t style) {
    Data d;
    d.U32(col).U32(style);
    return d;
}

// A type-0 record whose first field is the row index; the remaining fields are the same for every
// row.
std::string RowRec(std::uint32_t row) {
    return Rec(0, Data().U32(row).U32(0).U16(300).U16(0).U8(0).U32(0));
}

void XlsbParts::AddSheet(const std::string& name, const std::string& cells,
                         const std::string& after, std::uint32_t state) {
    ++mCount;
    const std::string n = std::to_string(mCount);
    Parts["xl/worksheets/sheet" + n + ".bin"] =
        Rec(129) + Rec(145) + cells + Rec(146) + after + Rec(130);
    // State, sheet number and "rIdn" come before the name; the entry waits in mSheets until Zip
    // places all entries together in the workbook part.
    mSheets += Rec(156, Data().U32(state).U32(mCount).Wide("rId" + n).Wide(name));
    mRelationships +=
        "<Relationship Id=\"rId" + n +
        "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet" +
        n + ".bin\"/>";
}

std::string XlsbParts::Zip() const {
    const std::string colour = Data().U8(0x07).U8(1).U16(0).U32(0xFF000000).Bytes();
    const std::string none = Data().U8(0).U8(0).U16(0).U32(0).Bytes();
    std::string styles = Rec(278);
    // Each U32 count record gives the number of records that follow before its closing record: 2,
    // 2, 1, 1, 3 and 1 in turn.
    styles += Rec(611, Data().U32(2));
    styles += Rec(
        43, Data().U16(220).U16(0).U16(400).U16(0).U8(0).U8(2).U8(0).U8(0).Raw(colour).U8(2).Wide(
                "Calibri"));
    styles += Rec(
        43, Data().U16(220).U16(0).U16(700).U16(0).U8(0).U8(2).U8(0).U8(0).Raw(colour).U8(2).Wide(
                "Calibri"));
    styles += Rec(612) + Rec(603, Data().U32(2));
    for (std::uint32_t pattern : {0u, 17u}) {
        Data fill;
        fill.U32(pattern).Raw(none).Raw(none).U32(0);
        for (int k = 0; k < 5; ++k) {
            fill.F64(0);
        }
        fill.U32(0);
        styles += Rec(45, fill);
    }
    styles += Rec(604) + Rec(613, Data().U32(1));
    Data border;
    border.U8(0);
    for (int k = 0; k < 5; ++k) {
        border.U8(0).U8(0).Raw(none);
    }
    styles += Rec(46, border) + Rec(614);
    styles +=
        Rec(626, Data().U32(1)) +
        Rec(47,
            Data().U16(0xFFFF).U16(0).U16(0).U16(0).U16(0).U8(0).U8(0).U16(0x1010).U8(0).U8(0)) +
        Rec(627);
    // Three cell formats make style indexes 0 to 2 valid; the reader tests use 1 for a real read
    // as a date and 2 for a styled blank.
    styles +=
        Rec(617, Data().U32(3)) +
        Rec(47, Data().U16(0).U16(0).U16(0).U16(0).U16(0).U8(0).U8(0).U16(0x1010).U8(0).U8(0)) +
        Rec(47, Data().U16(0).U16(14).U16(0).U16(0).U16(0).U8(0).U8(0).U16(0x1010).U8(1).U8(0)) +
        Rec(47, Data().U16(0).U16(0).U16(1).U16(0).U16(0).U8(0).U8(0).U16(0x1012).U8(6).U8(0)) +
        Rec(618);
    styles += Rec(619, Data().U32(1)) +
              Rec(48, Data().U32(0).U16(1).U8(0).U8(0xFF).Wide("Normal")) + Rec(620) + Rec(279);
    std::map<std::string, std::string> parts = Parts; // the caller's parts stay as given
    // emplace adds a part only when its name is absent, so a part the caller already put in Parts,
    // such as a damaged workbook.bin, is kept instead of the one built here.
    const auto set = [&parts](const std::string& name, std::string content) {
        parts.emplace(name, std::move(content));
    };
    set("xl/styles.bin", styles);
    // Both counts are written as zero; each item is a zero byte and a wide string, so an item's
    // place in SstItems is its shared-string index.
    std::string sst = Rec(159, Data().U32(0).U32(0));
    for (const std::string& text : SstItems) {
        sst += Rec(19, Data().U8(0).Wide(text));
    }
    set("xl/sharedStrings.bin", sst + Rec(160));
    set("xl/workbook.bin", Rec(131) + Rec(153, Data().U32(0).U32(0).Wide("")) + Rec(143) + mSheets +
                               Rec(144) + WorkbookRecords + Rec(132));
    set("xl/_rels/workbook.bin.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
            mRelationships +
            "<Relationship Id=\"rS\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
            "Target=\"styles.bin\"/><Relationship Id=\"rT\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "sharedStrings\" Target=\"sharedStrings.bin\"/></Relationships>");
    set("_rels/.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" Target=\"xl/workbook.bin\"/></Relationships>");
    set("[Content_Types].xml",
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
        "Extension=\"bin\" "
        "ContentType=\"application/vnd.ms-excel.sheet.binary.macroEnabled.main\"/></Types>");
    return ZipParts(parts);
}

} // namespace vellorin::test
