#include "CompoundFile.h"

#include "BiffString.h"
#include "RecordFields.h"
#include "XlsError.h"

#include <algorithm>
#include <cstring>

namespace vellorin::xls {

namespace {

// The application name (PIDSI_APPNAME) in a SummaryInformation property set.
std::string ApplicationName(std::string_view stream) {
    // Byte order, version, system, class id, the number of sets, the first set's format id
    // and offset.
    if (stream.size() < 48 || Read16(stream, 0) != 0xFFFE || Read32(stream, 24) == 0 ||
        Read32(stream, 44) >= stream.size()) {
        return {};
    }
    // Its size and the number of properties, then an identifier and an offset (from the set's
    // start) for each.
    const std::string_view set = stream.substr(Read32(stream, 44));
    const std::size_t count = std::min<std::size_t>(Read32(set, 4), set.size() / 8);
    std::uint16_t codePage = 1252;
    std::size_t name = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t id = Read32(set, 8 + 8 * k);
        const std::size_t at = Read32(set, 12 + 8 * k);
        constexpr std::uint16_t kShort = 0x0002;
        if (id == 1 && Read16(set, at) == kShort) {
            codePage = Read16(set, at + 4);
        } else if (id == 0x12) {
            name = at;
        }
    }
    // A string of bytes in the code page (UTF-16 for code page 1200) or of UTF-16 units, its
    // length counting a closing null.
    constexpr std::uint16_t kBytes = 0x001E, kUnits = 0x001F;
    const std::uint16_t type = Read16(set, name);
    if (name == 0 || (type != kBytes && type != kUnits) || name + 8 > set.size()) {
        return {};
    }
    const bool wide = type == kUnits || codePage == 1200;
    const std::size_t unit = wide ? 2 : 1;
    const std::size_t length =
        std::min<std::size_t>(Read32(set, name + 4) * (type == kUnits ? 2 : 1),
                              set.size() - name - 8) /
        unit;
    BiffString text;
    StringCursor(std::string(1, wide ? '\x01' : '\0') +
                 std::string(set.substr(name + 8, length * unit)))
        .ReadCharacters(text, length);
    const std::size_t end = text.Text.find('\0');
    return end == std::string::npos ? text.Text : text.Text.substr(0, end);
}

} // namespace

bool CompoundFile::LooksLikeCompoundFile(std::string_view bytes) {
    return CfbReader::HasSignature(bytes);
}

CompoundFile::CompoundFile(std::string_view bytes, const std::string& fileName,
                           StreamDecryption decryption)
    : mFileName(fileName) {
    try {
        mReader = std::make_unique<CfbReader>(bytes);
        if (mReader->Has("EncryptedPackage")) {
            throw EncryptedPackageError(PasswordMessage(fileName));
        }
        mStream = mReader->Open("Workbook");
        if (!mStream) {
            mStream = mReader->Open("Book");
            mOldBook = mStream.has_value();
        }
    } catch (const CfbError& e) {
        throw XlsError(fileName + ": the compound file is damaged (" + e.what() + ")");
    }
    if (!mStream) {
        throw XlsError(fileName + ": the compound file holds no workbook stream (is it an "
                                  "Excel workbook?)");
    }
    mSize = mStream->Size();
    if (!mOldBook && decryption) {
        mDecrypted = decryption(*this, fileName);
    }
}

CompoundFile::~CompoundFile() = default;
CompoundFile::CompoundFile(CompoundFile&&) noexcept = default;
CompoundFile& CompoundFile::operator=(CompoundFile&&) noexcept = default;

bool CompoundFile::HasStream(const char* name) const {
    return mReader->Has(name);
}

std::string CompoundFile::CreatingApplication() const {
    // The property set is small; a damaged one only loses the name.
    try {
        const std::optional<CfbStream> summary = mReader->Open("\005SummaryInformation");
        return summary ? ApplicationName(summary->Read(0, 1 << 20)) : std::string();
    } catch (const CfbError&) {
        return {};
    }
}

std::string CompoundFile::Read(std::uint64_t offset, std::size_t size) const {
    std::string out(static_cast<std::size_t>(
                        std::min<std::uint64_t>(size, offset < mSize ? mSize - offset : 0)),
                    '\0');
    out.resize(ReadInto(offset, out.data(), out.size()));
    return out;
}

std::size_t CompoundFile::ReadInto(std::uint64_t offset, char* out, std::size_t size) const {
    if (offset >= mSize) {
        return 0;
    }
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size, mSize - offset));
    if (mDecrypted) {
        std::memcpy(out, mDecrypted->data() + offset, size);
        return size;
    }
    return mStream->ReadInto(offset, out, size);
}

} // namespace vellorin::xls
