#include "Hyperlink.h"

#include "BiffString.h"
#include "RecordReader.h"
#include "TextOps.h"

#include <array>

namespace vellorin::xls {
namespace {

// Flags of the hyperlink object after the record's cell range and class id.
constexpr std::uint32_t kHasMoniker = 0x01;
constexpr std::uint32_t kHasLocation = 0x08;
constexpr std::uint32_t kHasDisplayName = 0x10;
constexpr std::uint32_t kHasGuid = 0x20;
constexpr std::uint32_t kHasCreationTime = 0x40;
constexpr std::uint32_t kHasFrameName = 0x80;
constexpr std::uint32_t kMonikerSavedAsString = 0x100;

// The class ids of the two monikers a link is saved with, as stored (little-endian fields).
constexpr std::array<unsigned char, 16> kUrlMoniker = {
    0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11, 0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
constexpr std::array<unsigned char, 16> kFileMoniker = {
    0x03, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

class Cursor {
public:
    explicit Cursor(std::string_view data, std::size_t at) : mData(data), mAt(at) {}

    bool Has(std::size_t n) const { return mOk && n <= mData.size() - mAt; }
    std::uint16_t U16() { return Has(2) ? Read16(mData, Advance(2)) : Fail(); }
    std::uint32_t U32() { return Has(4) ? Read32(mData, Advance(4)) : Fail(); }
    void Skip(std::size_t n) { Has(n) ? (void)Advance(n) : (void)Fail(); }
    bool Matches(const std::array<unsigned char, 16>& id) const {
        return Has(16) && std::string_view(reinterpret_cast<const char*>(id.data()), 16) ==
                              mData.substr(mAt, 16);
    }
    // `units` UTF-16 code units, up to a terminating null.
    std::string Utf16(std::size_t units) {
        std::string out;
        if (units > (mData.size() - mAt) / 2) {
            Fail();
            return out;
        }
        bool ended = false;
        for (std::size_t k = 0; k < units; ++k) {
            std::uint32_t unit = Read16(mData, Advance(2));
            if (unit == 0) {
                ended = true;
            }
            if (ended) {
                continue;
            }
            if (unit >= 0xD800 && unit < 0xDC00 && k + 1 < units) {
                const std::uint32_t low = Read16(mData, mAt);
                if (low >= 0xDC00 && low < 0xE000) {
                    Advance(2);
                    ++k;
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                }
            }
            if (unit >= 0xD800 && unit < 0xE000) {
                unit = 0xFFFD; // half of a pair
            }
            AppendUtf8(out, unit);
        }
        return out;
    }
    // A count of characters, the null among them, and the characters.
    std::string CountedString() { return Utf16(U32()); }
    std::string Bytes(std::size_t n) {
        if (!Has(n)) {
            Fail();
            return {};
        }
        const std::string out(mData.substr(Advance(n), n));
        return out.substr(0, out.find('\0'));
    }
    bool Ok() const { return mOk; }

private:
    std::size_t Advance(std::size_t n) {
        const std::size_t at = mAt;
        mAt += n;
        return at;
    }
    std::uint16_t Fail() {
        mOk = false;
        mAt = mData.size();
        return 0;
    }

    std::string_view mData;
    std::size_t mAt;
    bool mOk = true;
};

// A moniker that is not a string: a URL or a file path; other kinds give nothing.
std::string MonikerTarget(Cursor& in) {
    if (in.Matches(kUrlMoniker)) {
        in.Skip(16);
        const std::uint32_t bytes = in.U32();
        return in.Utf16(bytes / 2);
    }
    if (in.Matches(kFileMoniker)) {
        in.Skip(16);
        const std::uint16_t up = in.U16(); // how many folders up from the workbook's
        std::string path = in.Bytes(in.U32());
        in.Skip(2 + 2 + 16 + 4); // end server, version, reserved
        if (in.U32() > 0) {
            const std::uint32_t bytes = in.U32();
            in.Skip(2); // key value
            path = in.Utf16(bytes / 2);
        }
        std::string prefix;
        for (std::uint16_t k = 0; k < up && in.Ok(); ++k) {
            prefix += "..\\";
        }
        return prefix + path;
    }
    return {};
}

} // namespace

std::optional<Hyperlink> ReadHyperlink(std::string_view data) {
    Hyperlink link;
    Cursor in(data, 0);
    link.FirstRow = in.U16();
    link.LastRow = in.U16();
    link.FirstCol = in.U16();
    link.LastCol = in.U16();
    in.Skip(16); // the class id of the link
    in.Skip(4);  // the stream version
    const std::uint32_t flags = in.U32();
    if (flags & kHasDisplayName) {
        (void)in.CountedString();
    }
    if (flags & kHasFrameName) {
        (void)in.CountedString();
    }
    if (flags & kHasMoniker) {
        link.Target = (flags & kMonikerSavedAsString) ? in.CountedString() : MonikerTarget(in);
    }
    if (flags & kHasLocation) {
        link.Location = in.CountedString();
    }
    if (flags & kHasGuid) {
        in.Skip(16);
    }
    if (flags & kHasCreationTime) {
        in.Skip(8);
    }
    if (!in.Ok() || (link.Target.empty() && link.Location.empty())) {
        return std::nullopt;
    }
    return link;
}

} // namespace vellorin::xls
