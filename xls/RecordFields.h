#pragma once
// The fields of a record's data (and of the other little-endian structures of a compound
// file): integers and doubles at a byte offset.
//
// A record cut short. Every decoder is listed in a table (SheetPartWriter::DecodingOf,
// kGlobalsDecodings in Globals.cpp) with the length of the fixed fields it reads, and the one
// dispatcher of each table steps over a record shorter than that, as damaged, without a
// word. Past the fixed fields a decoder reads only what the record holds: lists and strings
// end where the data ends, whatever their counts claim. Two kinds of record differ, and say
// so in their table: one whose place in its list counts (a font's, an XF's, a sheet's: others
// refer to them by it) stands with its missing fields read as 0, so that the others keep
// their places; and FILEPASS, without which the stream cannot be read, is an error
// (Decryption.cpp). The readers below are what makes the first kind work, and the last guard
// for the rest: a field that does not lie wholly inside the data reads as 0.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace vellorin::xls {

inline std::uint8_t Read8(std::string_view data, std::size_t at) {
    return at < data.size() ? static_cast<std::uint8_t>(data[at]) : 0;
}

inline std::uint16_t Read16(std::string_view data, std::size_t at) {
    if (at > data.size() || data.size() - at < 2) {
        return 0;
    }
    return static_cast<std::uint16_t>(static_cast<unsigned char>(data[at]) |
                                      static_cast<unsigned char>(data[at + 1]) << 8);
}

inline std::uint32_t Read32(std::string_view data, std::size_t at) {
    if (at > data.size() || data.size() - at < 4) {
        return 0;
    }
    return static_cast<std::uint32_t>(Read16(data, at)) |
           static_cast<std::uint32_t>(Read16(data, at + 2)) << 16;
}

inline double ReadDouble(std::string_view data, std::size_t at) {
    if (at > data.size() || data.size() - at < 8) {
        return 0;
    }
    double value = 0;
    std::memcpy(&value, data.data() + at, 8);
    return value;
}

} // namespace vellorin::xls
