/*
 * Little-endian byte helpers and BIFF8 builders for the tests. Record frames a body with its type
 * and a 16-bit length. WorkbookStream writes the globals, a BOUNDSHEET per sheet and then the
 * sheet substreams. Every sheet body is built before the BOUNDSHEETs, since each BOUNDSHEET holds
 * the absolute offset of its sheet. CompoundFileWith puts the stream, and optionally a
 * SummaryInformation set, in a compound file through WriteCfb.
 */
#include "XlsFixture.h"

#include "CfbWriter.h"

#include <cstring>
#include <stdexcept>

namespace vellorin::test {

std::string U16(std::uint16_t value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string U32(std::uint32_t value) {
    return U16(static_cast<std::uint16_t>(value)) + U16(static_cast<std::uint16_t>(value >> 16));
}

// Copies the double's bytes as they lie in memory, so the result is little-endian only on a
// little-endian host.
std::string F64(double value) {
    std::string out(8, '\0');
    std::memcpy(out.data(), &value, 8);
    return out;
}

std::string Record(std::uint16_t type, const std::string& data) {
    return U16(type) + U16(static_cast<std::uint16_t>(data.size())) + data;
}

// A count (one byte when shortCount, else two), a zero byte, then one byte per character; "Arial"
// short gives 05 00 and five bytes.
std::string BiffText(const std::string& ascii, bool shortCount) {
    std::string out = shortCount ? std::string(1, static_cast<char>(ascii.size()))
                                 : U16(static_cast<std::uint16_t>(ascii.size()));
    return out + '\0' + ascii;
}

std::string WorkbookStream(const std::vector<FixtureSheet>& sheets, const std::string& globals,
                           const std::string& xfs) {
    const std::string bof = [](std::uint16_t kind) {
        return Record(0x0809, U16(0x0600) + U16(kind) + U16(0) + U16(0) + U32(0) + U32(0x0606));
    }(0x0005);
    std::string head = bof + globals;
    head += Record(0x0031, U16(200) + U16(0) + U16(0x7FFF) + U16(400) + U16(0) +
                               std::string(4, '\0') + BiffText("Arial", true));
    // XF 0: a style; XF 1: a cell format based on it.
    head += Record(0x00E0, U16(0) + U16(0) + U16(0xFFF5) + std::string(14, '\0'));
    head += Record(0x00E0, U16(0) + U16(0) + U16(0x0001) + std::string(14, '\0'));
    head += xfs;
    std::vector<std::string> bodies;
    std::size_t boundSize = 0;
    for (const FixtureSheet& sheet : sheets) {
        // Per BOUNDSHEET: a 4-byte header, a 4-byte offset, state and kind bytes, and a count byte
        // and zero byte before the name.
        boundSize += 4 + 6 + 2 + sheet.Name.size();
        const std::uint16_t kind = sheet.Kind == 2 ? 0x0020 : 0x0010;
        bodies.push_back(
            Record(0x0809, U16(0x0600) + U16(kind) + U16(0) + U16(0) + U32(0) + U32(0x0606)) +
            sheet.Records + Record(0x000A, ""));
    }
    // The first sheet starts after the globals, every BOUNDSHEET and the 4-byte end record; one
    // sheet named "Data" adds 16 bytes of BOUNDSHEET.
    std::size_t offset = head.size() + boundSize + 4;
    std::string bound;
    for (std::size_t k = 0; k < sheets.size(); ++k) {
        bound += Record(0x0085, U32(static_cast<std::uint32_t>(offset)) +
                                    std::string(1, static_cast<char>(sheets[k].State)) +
                                    std::string(1, static_cast<char>(sheets[k].Kind)) +
                                    BiffText(sheets[k].Name, true));
        offset += bodies[k].size();
    }
    std::string stream = head + bound + Record(0x000A, "");
    for (const std::string& body : bodies) {
        stream += body;
    }
    return stream;
}

namespace {

// A SummaryInformation property set naming the application (PIDSI_APPNAME) in code page 1252.
std::string SummaryInformation(const std::string& application) {
    std::string name = application + '\0';
    // The name and its terminating zero are padded to a multiple of 4, so 5 bytes become 8.
    name.resize((name.size() + 3) / 4 * 4, '\0');
    const std::string codePage = U16(0x0002) + U16(0) + U16(1252) + U16(0);
    const std::string appName =
        U16(0x001E) + U16(0) + U32(static_cast<std::uint32_t>(application.size() + 1)) + name;
    // The property data starts after the 8-byte size and count and two 8-byte id and offset pairs,
    // at 24.
    const std::uint32_t first = 8 + 2 * 8;
    std::string set = U32(1) + U32(first) + U32(0x12) +
                      U32(first + static_cast<std::uint32_t>(codePage.size())) + codePage + appName;
    // The section size counts its own size and count fields.
    set = U32(static_cast<std::uint32_t>(set.size() + 8)) + U32(2) + set;
    const std::string header = U16(0xFFFE) + U16(0) + U32(0x00020006) + std::string(16, '\0') +
                               U32(1) +
                               std::string("\xE0\x85\x9F\xF2\xF9\x4F\x68\x10\xAB\x91\x08\x00"
                                           "\x2B\x27\xB3\xD9",
                                           16) +
                               U32(48);
    // 48 is the section's offset: 28 bytes of header fields, a 16-byte id and this 4-byte offset.
    return header + set;
}

} // namespace

std::string CompoundFileWith(const std::string& stream, const char* streamName,
                             const char* application) {
    std::vector<CfbInput> streams = {{streamName, stream}};
    // A null application adds no SummaryInformation stream.
    if (application) {
        streams.push_back({"\005SummaryInformation", SummaryInformation(application)});
    }
    return WriteCfb(streams).Bytes;
}

} // namespace vellorin::test
