#pragma once
// The fields of a record's data (and of the other little-endian structures of a compound
// file): integers and doubles at a byte offset.
//
// Reading past the end: a field that does not lie wholly inside the data reads as 0.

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
