/*
 * Parses a compound file held in memory without copying it. The constructor checks the header,
 * builds the FAT from the header's list and the DIFAT chain, reads every directory entry through
 * the FAT, loads the mini FAT, and walks the root's sibling tree into mRoot, in that order, since
 * each step reads sectors through what the step before built. Open then finds a root stream by
 * name and resolves its sectors, through the FAT or through the mini FAT and the root's mini
 * stream, into a CfbStream. Apart from the DIFAT loop, every chain is followed by Chain, whose
 * bounds come from the count of sectors the file really holds.
 */
#include "CfbReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vellorin::xls {

namespace {

// Sector numbers above kLastRegular mark the ends of chains and sectors of special use.
constexpr std::uint32_t kLastRegular = 0xFFFFFFFA;
// Both markers sit above kLastRegular, so Chain and ReadFat never take them for sector numbers.
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFree = 0xFFFFFFFF;
// Passed to Chain as the wanted count to mean: follow the chain to its end-of-chain mark, with no
// count to reach.
constexpr std::uint64_t kWholeChain = std::numeric_limits<std::uint64_t>::max();

constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kEntrySize = 128;
// Mini sectors are 2^6 = 64 bytes; the constructor rejects any other header value.
constexpr unsigned kMiniShift = 6;
// Streams shorter than this live in the mini stream. The format fixes it; a header that says
// otherwise is damaged.
constexpr std::uint64_t kMiniCutoff = 4096;
// Only stream entries can be opened by name, and entry 0 must be the root.
constexpr std::uint8_t kStreamEntry = 2, kRootEntry = 5;

// Little-endian 16-bit read; past the end of the bytes it gives 0 rather than reading out of
// range.
std::uint16_t Le16(std::string_view bytes, std::size_t at) {
    if (at + 2 > bytes.size()) {
        return 0;
    }
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// Entries past the bytes read as free: a table cut short by the end of the file only loses
// what it would have said.
std::uint32_t Le32(std::string_view bytes, std::size_t at) {
    if (at + 4 > bytes.size()) {
        return kFree;
    }
    std::uint32_t value = 0;
    // Bytes are taken from the highest address down, so the bytes 01 02 03 04 give 0x04030201.
    for (int k = 3; k >= 0; --k) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
    }
    return value;
}

std::string Number(std::uint64_t value) {
    return std::to_string(value);
}

// A stream's name as a message shows it: its control characters (the first of
// "\005SummaryInformation") left out.
std::string Shown(std::string_view name) {
    std::string shown;
    for (char c : name) {
        if (static_cast<unsigned char>(c) >= 0x20) {
            shown += c;
        }
    }
    return shown;
}

// Compares a stored UTF-16 name with a byte string unit by unit, folding only a-z to A-Z on both
// sides, so "workbook" matches "Workbook". A byte of 0x80 or more is compared as the code unit of
// the same value, and names of different lengths never match.
bool SameName(const std::u16string& stored, std::string_view wanted) {
    if (stored.size() != wanted.size()) {
        return false;
    }
    for (std::size_t k = 0; k < stored.size(); ++k) {
        char16_t a = stored[k];
        char16_t b = static_cast<unsigned char>(wanted[k]);
        a = a >= u'a' && a <= u'z' ? static_cast<char16_t>(a - 32) : a;
        b = b >= u'a' && b <= u'z' ? static_cast<char16_t>(b - 32) : b;
        if (a != b) {
            return false;
        }
    }
    return true;
}

} // namespace

// A mini-stream stream was copied into mSmall when it was opened, so one memcpy serves. Otherwise
// the offset is split into a sector index and a position within that sector, and each pass copies
// as far as a run of file-adjacent sectors reaches.
std::size_t CfbStream::ReadInto(std::uint64_t offset, char* out, std::size_t size) const {
    if (offset >= mSize) {
        return 0;
    }
    // The request is clamped to the stream's end, so a read that straddles the end returns fewer
    // bytes and the loop never indexes past mSectors.
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size, mSize - offset));
    if (mInMiniStream) {
        std::memcpy(out, mSmall.data() + offset, size);
        return size;
    }
    const std::uint64_t sectorSize = std::uint64_t{1} << mShift;
    std::size_t done = 0;
    while (done < size) {
        std::size_t index = static_cast<std::size_t>(offset >> mShift);
        const std::uint64_t within = offset & (sectorSize - 1);
        // Sectors that follow one another in the file are copied at once.
        const std::uint32_t first = mSectors[index];
        // Example with 512-byte sectors and mSectors {7, 8, 9, 20}: offset 600 gives index 1 and
        // within 88. The run starts in sector 8, grows through sector 9 to 936 bytes, and is
        // copied from file offset (8 + 1) * 512 + 88 = 4696. Sector 20 needs a pass of its own.
        std::uint64_t run = sectorSize - within;
        while (run < size - done && index + 1 < mSectors.size() &&
               mSectors[index + 1] == mSectors[index] + 1) {
            ++index;
            run += sectorSize;
        }
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(run, size - done));
        // The + 1 steps over the header, which fills the space of one sector before sector 0.
        std::memcpy(out + done, mFile.data() + ((std::uint64_t{first} + 1) << mShift) + within, n);
        done += n;
        offset += n;
    }
    return size;
}

// The string is sized to what is left after offset before reading, so an offset at or past the end
// gives an empty string and ReadInto never writes past it.
std::string CfbStream::Read(std::uint64_t offset, std::size_t size) const {
    std::string out(static_cast<std::size_t>(
                        std::min<std::uint64_t>(size, offset < mSize ? mSize - offset : 0)),
                    '\0');
    out.resize(ReadInto(offset, out.data(), out.size()));
    return out;
}

bool CfbReader::HasSignature(std::string_view bytes) {
    constexpr std::string_view signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    return bytes.substr(0, signature.size()) == signature;
}

CfbReader::CfbReader(std::string_view bytes) : mBytes(bytes) {
    if (!HasSignature(bytes)) {
        throw CfbError("it does not start with the compound-file signature");
    }
    if (bytes.size() < kHeaderSize) {
        throw CfbError("its header is cut short at " + Number(bytes.size()) + " bytes");
    }
    if (Le16(bytes, 28) != 0xFFFE) {
        throw CfbError("its header does not mark little-endian byte order");
    }
    mShift = Le16(bytes, 30);
    if (mShift != 9 && mShift != 12) {
        throw CfbError("its sectors are 2^" + Number(mShift) + " bytes, not 512 or 4096");
    }
    if (Le16(bytes, 32) != kMiniShift) {
        throw CfbError("its mini sectors are 2^" + Number(Le16(bytes, 32)) + " bytes, not 64");
    }
    if (Le32(bytes, 56) != kMiniCutoff) {
        throw CfbError("its mini stream cutoff is " + Number(Le32(bytes, 56)) + " bytes, not 4096");
    }
    // The header fills sector -1; sector n starts at (n + 1) sectors. The last may be cut short.
    const std::uint64_t sectorSize = std::uint64_t{1} << mShift;
    // Example: a file of 10,000 bytes with 512-byte sectors leaves 9,488 bytes after the header,
    // which round up to 19 sectors, the last holding only 272 bytes. The cap keeps every valid
    // sector number below the special markers.
    const std::uint64_t after = bytes.size() > sectorSize ? bytes.size() - sectorSize : 0;
    mSectorCount = static_cast<std::uint32_t>(
        std::min<std::uint64_t>((after + sectorSize - 1) >> mShift, kLastRegular));

    // The header's count of DIFAT sectors is not needed: their chain says where it ends.
    ReadFat(Le32(bytes, 44), Le32(bytes, 68));
    ReadDirectory(Le32(bytes, 48));

    const std::uint32_t miniFatStart = Le32(bytes, 60);
    // A mini FAT start of end-of-chain, or a zero at header offset 64, leaves mMiniFat empty; any
    // small stream then fails in Chain with a limit of zero.
    if (miniFatStart != kEndOfChain && Le32(bytes, 64) != 0) {
        // The limit is the smaller of the FAT's entry count and the file's sector count, so a
        // chain can neither index past mFat nor name a sector the file lacks.
        const std::uint32_t limit =
            static_cast<std::uint32_t>(std::min<std::size_t>(mFat.size(), mSectorCount));
        for (std::uint32_t sector : Chain(mFat, miniFatStart, limit, kWholeChain, "the mini FAT")) {
            const std::string_view s = Sector(sector);
            // Each mini FAT sector yields 128 entries with 512-byte sectors or 1,024 with
            // 4096-byte ones; the missing part of a cut-short last sector reads as free.
            for (std::size_t at = 0; at < sectorSize; at += 4) {
                mMiniFat.push_back(Le32(s, at));
            }
        }
    }
    ListRoot();
}

// Sector n lies at (n + 1) << mShift. A sector starting at or past the end gives an empty view,
// and the file's cut-short last sector gives a shorter one, whose missing words Le32 reads as
// free.
std::string_view CfbReader::Sector(std::uint32_t sector) const {
    const std::uint64_t at = (std::uint64_t{sector} + 1) << mShift;
    return at >= mBytes.size()
               ? std::string_view()
               : mBytes.substr(static_cast<std::size_t>(at), std::size_t{1} << mShift);
}

// Follows table from start and returns the sectors visited. With kWholeChain it stops at the
// end-of-chain mark; with a count it stops once that many are found, needing no mark, and throws
// if the mark comes first. Each sector must lie below limit, and callers keep limit no larger than
// table, so table[at] stays in range.
std::vector<std::uint32_t> CfbReader::Chain(const std::vector<std::uint32_t>& table,
                                            std::uint32_t start, std::uint32_t limit,
                                            std::uint64_t wanted, const char* what) const {
    std::vector<std::uint32_t> chain;
    // One flag per possible sector, so a chain that visits any sector twice throws instead of
    // looping forever.
    std::vector<bool> seen(limit);
    for (std::uint32_t at = start; chain.size() < wanted; at = table[at]) {
        // End-of-chain is tested before the kLastRegular test because it lies above kLastRegular
        // itself.
        if (at == kEndOfChain && wanted == kWholeChain) {
            break;
        }
        if (at == kEndOfChain) {
            throw CfbError(std::string(what) + " ends after " + Number(chain.size()) + " of " +
                           Number(wanted) + " sectors");
        }
        if (at > kLastRegular) {
            throw CfbError(std::string(what) + " runs into a sector marked free or reserved");
        }
        // Tested before seen and table are indexed, since both hold at least limit entries.
        if (at >= limit) {
            throw CfbError(std::string(what) + " names sector " + Number(at) +
                           ", past the end of the file");
        }
        if (seen[at]) {
            throw CfbError(std::string(what) + " loops back to sector " + Number(at));
        }
        seen[at] = true;
        chain.push_back(at);
    }
    return chain;
}

// Builds mFat from the FAT sectors' locations, first the header's and then the DIFAT chain's,
// appending each FAT sector's words in order, so mFat[n] names the sector after sector n.
void CfbReader::ReadFat(std::uint32_t fatSectors, std::uint32_t difatStart) {
    // Every FAT sector is a sector of the file: a count beyond them is damage, not a table.
    if (fatSectors > mSectorCount) {
        throw CfbError("its header counts " + Number(fatSectors) + " FAT sectors in a file of " +
                       Number(mSectorCount) + " sectors");
    }
    // The first 109 FAT sectors are listed in the header, the rest in the chain of DIFAT
    // sectors, each listing a sector's worth less one and naming the next DIFAT sector last.
    std::vector<std::uint32_t> locations;
    // The check above keeps this reservation bounded by the file's size.
    locations.reserve(fatSectors);
    constexpr std::uint32_t kInHeader = 109;
    for (std::uint32_t k = 0; k < std::min(fatSectors, kInHeader); ++k) {
        locations.push_back(Le32(mBytes, 76 + 4 * std::size_t{k}));
    }
    // This gives 127 locations per DIFAT sector with 512-byte sectors and 1,023 with 4096-byte
    // ones. Example: 200 FAT sectors take 109 from the header and 91 from the first DIFAT sector,
    // whose last word is read but never followed.
    const std::size_t perDifat = (std::size_t{1} << mShift) / 4 - 1;
    std::vector<bool> seen(mSectorCount);
    for (std::uint32_t next = difatStart; locations.size() < fatSectors;) {
        // End-of-chain and free both end the DIFAT here, and that is an error while FAT sectors
        // are still owed.
        if (next > kLastRegular) {
            throw CfbError("its DIFAT ends after " + Number(locations.size()) + " of " +
                           Number(fatSectors) + " FAT sectors");
        }
        if (next >= mSectorCount) {
            throw CfbError("its DIFAT names sector " + Number(next) + ", past the end of the file");
        }
        if (seen[next]) {
            throw CfbError("its DIFAT loops back to sector " + Number(next));
        }
        seen[next] = true;
        const std::string_view s = Sector(next);
        for (std::size_t k = 0; k < perDifat && locations.size() < fatSectors; ++k) {
            locations.push_back(Le32(s, 4 * k));
        }
        next = Le32(s, 4 * perDifat);
    }
    const std::size_t perSector = (std::size_t{1} << mShift) / 4;
    mFat.reserve(locations.size() * perSector);
    for (std::size_t k = 0; k < locations.size(); ++k) {
        if (locations[k] >= mSectorCount) {
            throw CfbError("its FAT sector " + Number(k) + " is named as sector " +
                           Number(locations[k]) + ", past the end of the file");
        }
        const std::string_view s = Sector(locations[k]);
        // Each FAT sector adds 128 or 1,024 entries, so mFat can hold more entries than the file
        // has sectors; chains are limited to the smaller of the two.
        for (std::size_t at = 0; at < perSector; ++at) {
            mFat.push_back(Le32(s, 4 * at));
        }
    }
}

// Reads every entry in the directory's chain in order, so an entry's id, the number its Left,
// Right and Child fields use, is its index in mEntries.
void CfbReader::ReadDirectory(std::uint32_t start) {
    const std::uint32_t limit =
        static_cast<std::uint32_t>(std::min<std::size_t>(mFat.size(), mSectorCount));
    for (std::uint32_t sector : Chain(mFat, start, limit, kWholeChain, "the directory")) {
        const std::string_view s = Sector(sector);
        // A 512-byte sector holds four entries and a 4096-byte one holds 32; a partial entry at a
        // cut-short end is skipped.
        for (std::size_t at = 0; at + kEntrySize <= s.size(); at += kEntrySize) {
            const std::string_view e = s.substr(at, kEntrySize);
            Entry entry;
            // The field at 64 is read as a byte length, and the last unit is left off: 16 gives 8
            // units and 7 characters. The cap of 32 units keeps the read inside the entry's first
            // 64 bytes.
            const std::size_t units = std::min<std::size_t>(Le16(e, 64) / 2, 32);
            for (std::size_t k = 0; k + 1 < units; ++k) {
                entry.Name += static_cast<char16_t>(Le16(e, 2 * k));
            }
            entry.Type = static_cast<std::uint8_t>(e[66]);
            entry.Left = Le32(e, 68);
            entry.Right = Le32(e, 72);
            entry.Child = Le32(e, 76);
            entry.Start = Le32(e, 116);
            // Files of 512-byte sectors keep only the low half of the size; some writers
            // leave the high half unset.
            entry.Size = Le32(e, 120);
            if (mShift == 12) {
                entry.Size |= std::uint64_t{Le32(e, 124)} << 32;
            }
            mEntries.push_back(std::move(entry));
        }
    }
    // Entry 0 must be the root storage, because Open takes the mini stream's start and size from
    // it.
    if (mEntries.empty() || mEntries[0].Type != kRootEntry) {
        throw CfbError("its directory has no root entry");
    }
}

void CfbReader::ListRoot() {
    // The root's entries form a tree through their left and right siblings; it is walked
    // with a stack of its own, and an entry met twice is a cycle.
    std::vector<bool> seen(mEntries.size());
    // Marking the root seen makes any link back to entry 0 count as a loop.
    seen[0] = true;
    // Only Left and Right are pushed, never a child's Child, so streams inside nested storages are
    // not listed and cannot be opened.
    std::vector<std::uint32_t> pending{mEntries[0].Child};
    while (!pending.empty()) {
        const std::uint32_t id = pending.back();
        pending.pop_back();
        // kNone marks a missing sibling or child.
        if (id == kNone) {
            continue;
        }
        if (id >= mEntries.size()) {
            throw CfbError("its directory names entry " + Number(id) + " of " +
                           Number(mEntries.size()));
        }
        if (seen[id]) {
            throw CfbError("its directory's tree loops back to entry " + Number(id));
        }
        seen[id] = true;
        mRoot.push_back(id);
        pending.push_back(mEntries[id].Left);
        pending.push_back(mEntries[id].Right);
    }
}

// Returns the first stream in mRoot's order whose name matches; storages with the same name are
// passed over.
std::uint32_t CfbReader::Find(std::string_view name) const {
    for (std::uint32_t id : mRoot) {
        if (mEntries[id].Type == kStreamEntry && SameName(mEntries[id].Name, name)) {
            return id;
        }
    }
    return kNone;
}

std::optional<CfbStream> CfbReader::Open(std::string_view name) const {
    const std::uint32_t id = Find(name);
    if (id == kNone) {
        return std::nullopt;
    }
    const Entry& entry = mEntries[id];
    const std::string what = "the stream " + Shown(name);
    // A size beyond the file's own is rejected before any chain is walked.
    if (entry.Size > mBytes.size()) {
        throw CfbError(what + " claims " + Number(entry.Size) + " bytes in a file of " +
                       Number(mBytes.size()));
    }
    CfbStream stream;
    stream.mFile = mBytes;
    stream.mShift = mShift;
    stream.mSize = entry.Size;
    const std::uint64_t sectorSize = std::uint64_t{1} << mShift;
    const std::uint32_t fatLimit =
        static_cast<std::uint32_t>(std::min<std::size_t>(mFat.size(), mSectorCount));
    // An empty stream needs no sectors and reads nothing.
    if (entry.Size == 0) {
        return stream;
    }
    // The cutoff decides where the bytes lie: a stream of 4096 bytes or more uses ordinary
    // sectors, and a shorter one uses the mini stream.
    if (entry.Size >= kMiniCutoff) {
        stream.mSectors = Chain(mFat, entry.Start, fatLimit,
                                (entry.Size + sectorSize - 1) >> mShift, what.c_str());
        // Example: 5,000 bytes in 512-byte sectors take ten sectors, the last holding (4999 % 512)
        // + 1 = 392 bytes, so the file must reach 392 bytes into that sector.
        const std::uint64_t lastEnd = ((std::uint64_t{stream.mSectors.back()} + 1) << mShift) +
                                      (entry.Size - 1) % sectorSize + 1;
        if (lastEnd > mBytes.size()) {
            throw CfbError(what + " is cut short by the end of the file");
        }
        return stream;
    }
    // A small stream: its mini sectors are 64-byte pieces of the mini stream, which is the
    // root entry's own chain of ordinary sectors.
    const Entry& root = mEntries[0];
    // The root's size bounds the mini stream's chain, just as a stream's size bounds its own chain
    // above.
    if (root.Size > mBytes.size()) {
        throw CfbError("the mini stream claims " + Number(root.Size) + " bytes in a file of " +
                       Number(mBytes.size()));
    }
    const std::vector<std::uint32_t> miniStream = Chain(
        mFat, root.Start, fatLimit, (root.Size + sectorSize - 1) >> mShift, "the mini stream");
    // Only pieces inside the mini stream can be named. A 1,000-byte mini stream has (1000 + 63) >>
    // 6 = 16 pieces, so no chain may name piece 16 or above.
    const std::uint32_t miniLimit = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(mMiniFat.size(), (root.Size + 63) >> kMiniShift));
    const std::vector<std::uint32_t> pieces =
        Chain(mMiniFat, entry.Start, miniLimit, (entry.Size + 63) >> kMiniShift, what.c_str());
    stream.mInMiniStream = true;
    stream.mSmall.reserve(static_cast<std::size_t>(entry.Size));
    for (std::uint32_t piece : pieces) {
        // Example with 512-byte sectors: piece 10 starts 640 bytes into the mini stream, which is
        // 128 bytes into its second sector, miniStream[1].
        const std::uint64_t inMini = std::uint64_t{piece} << kMiniShift;
        const std::uint64_t at =
            ((std::uint64_t{miniStream[static_cast<std::size_t>(inMini >> mShift)]} + 1)
             << mShift) +
            (inMini & (sectorSize - 1));
        // Each piece gives 64 bytes except the last, which gives what the size leaves.
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>(64, entry.Size - stream.mSmall.size()));
        if (at + n > mBytes.size()) {
            throw CfbError("the mini stream is cut short by the end of the file");
        }
        stream.mSmall.append(mBytes.data() + at, n);
    }
    return stream;
}

} // namespace vellorin::xls
