/*
 * Reads the BIFF12 record framing when the inline fast path in RecordStream::Next cannot, along
 * with the out-of-line field readers of Fields. Each field read checks the record's end through
 * Need, and Short throws an XlsbError that names the record and its length. Strings stored as
 * UTF-16LE units are turned into UTF-8 by AppendUtf16, which WideString and NullableWideString
 * share.
 */
#include "Records.h"

#include "TextOps.h"

#include <cstring>

namespace vellorin::xlsb {

bool RecordStream::NextSlowly(Record& record) {
    if (mPos >= mPart.size()) {
        return false;
    }
    // MS-XLSB 2.1.4: the type in 1 or 2 bytes, the size in 1 to 4, 7 bits each.
    const auto varint = [this](int most, const char* what) {
        std::uint32_t value = 0;
        for (int k = 0; k < most; ++k) {
            if (mPos >= mPart.size()) {
                throw XlsbError(mName + " is cut short in a record's " + what);
            }
            const auto byte = static_cast<std::uint8_t>(mPart[mPos++]);
            value |= static_cast<std::uint32_t>(byte & 0x7F) << (7 * k);
            if ((byte & 0x80) == 0) {
                return value;
            }
        }
        throw XlsbError(mName + " holds a record " + what + " longer than " + std::to_string(most) +
                        " bytes at byte " + std::to_string(mPos));
    };
    const std::uint32_t type = varint(2, "type");
    const std::uint32_t size = varint(4, "size");
    // Written as a subtraction so that a size near 2^32 cannot overflow the sum. mPos is never
    // past the end here, because varint stops there.
    if (size > mPart.size() - mPos) {
        throw XlsbError(mName + " holds a record of " + std::to_string(size) +
                        " bytes past its end at byte " + std::to_string(mPos));
    }
    // Two 7-bit groups give at most 14 bits, so the type always fits in 16 bits.
    record.Type = static_cast<std::uint16_t>(type);
    record.Data = mPart.substr(mPos, size);
    mPos += size;
    return true;
}

void Fields::Short() const {
    throw XlsbError(std::string(mRecord) + " is shorter than its fields (" +
                    std::to_string(mData.size()) + " bytes)");
}

double Fields::F64() {
    Need(8);
    double value;
    std::memcpy(&value, mData.data() + mPos, 8); // little-endian hosts only
    mPos += 8;
    return value;
}

// Bit 1 set means a 30-bit signed integer and clear means the top 30 bits of a double. Bit 0
// divides by 100. Example: 0x193 is 402 >> 2 = 100 as an integer, then 1 after dividing.
double Fields::Rk() {
    const std::uint32_t rk = U32();
    double value;
    if (rk & 0x02) {
        value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        // The two flag bits are cleared and the rest becomes the high half of the double, so the
        // low 32 bits of its mantissa are zero.
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, 8);
    }
    return (rk & 0x01) ? value / 100 : value;
}

std::string_view Fields::Bytes(std::size_t count) {
    Need(count);
    const std::string_view bytes = mData.substr(mPos, count);
    mPos += count;
    return bytes;
}

std::string Fields::WideString() {
    const std::uint32_t count = U32();
    // A count past the record (2^31 and the like) is refused before anything is reserved.
    if (count > Left() / 2) {
        throw XlsbError(std::string(mRecord) + " holds a string of " + std::to_string(count) +
                        " characters past its end");
    }
    std::string text;
    AppendUtf16(text, Bytes(std::size_t{count} * 2));
    return text;
}

std::string Fields::NullableWideString() {
    Need(4);
    // The none marker is checked before WideString reads the count, which would refuse 0xFFFFFFFF
    // as a string past the record.
    if (mData.substr(mPos, 4) == std::string_view("\xFF\xFF\xFF\xFF", 4)) {
        mPos += 4;
        return {};
    }
    return WideString();
}

void AppendUtf16(std::string& out, std::string_view units) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(units.data());
    const std::size_t count = units.size() / 2;
    out.reserve(out.size() + count);
    std::uint32_t high = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Each unit is little-endian, low byte first.
        const std::uint32_t unit = p[2 * i] | p[2 * i + 1] << 8;
        const bool isHigh = unit >= 0xD800 && unit < 0xDC00;
        const bool isLow = unit >= 0xDC00 && unit < 0xE000;
        // A high surrogate is waiting. Example: D83D then DE00 give 0x10000 + (0x3D << 10) + 0x200
        // = U+1F600.
        if (high != 0) {
            if (isLow) {
                AppendUtf8(out, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
                high = 0;
                continue;
            }
            // The high surrogate had no low one after it. It becomes U+FFFD, and the current unit
            // is then handled on its own below.
            AppendUtf8(out, 0xFFFD);
            high = 0;
        }
        if (isHigh) {
            high = unit;
        } else if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else {
            AppendUtf8(out, isLow ? 0xFFFD : unit);
        }
    }
    if (high != 0) {
        AppendUtf8(out, 0xFFFD);
    }
}

} // namespace vellorin::xlsb
