#include "CfbWriter.h"

#include <algorithm>

namespace vellorin::test {

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE, kFree = 0xFFFFFFFF;
constexpr std::uint32_t kFatMark = 0xFFFFFFFD, kDifatMark = 0xFFFFFFFC;
constexpr std::size_t kMiniCutoff = 4096;

void Put(std::string& bytes, std::size_t at, std::uint64_t value, int size) {
    for (int k = 0; k < size; ++k) {
        bytes[at + static_cast<std::size_t>(k)] = static_cast<char>(value >> (8 * k) & 0xFF);
    }
}

std::size_t Up(std::size_t n, std::size_t unit) {
    return (n + unit - 1) / unit;
}

std::string Entry(const std::string& name, std::uint8_t type, std::uint32_t right,
                  std::uint32_t child, std::uint32_t start, std::uint64_t size) {
    std::string e(128, '\0');
    for (std::size_t k = 0; k < name.size() && k < 31; ++k) {
        e[2 * k] = name[k];
    }
    Put(e, 64, 2 * (std::min<std::size_t>(name.size(), 31) + 1), 2);
    e[66] = static_cast<char>(type);
    e[67] = 1; // black
    Put(e, 68, kFree, 4);
    Put(e, 72, right, 4);
    Put(e, 76, child, 4);
    Put(e, 116, start, 4);
    Put(e, 120, size, 8);
    return e;
}

} // namespace

std::size_t CfbFile::SectorAt(std::uint32_t sector) const {
    return (std::size_t{sector} + 1) << Shift;
}

std::size_t CfbFile::FatEntryAt(std::uint32_t sector) const {
    const std::size_t perSector = (std::size_t{1} << Shift) / 4;
    return SectorAt(FatSectors[sector / perSector]) + 4 * (sector % perSector);
}

std::size_t CfbFile::EntryAt(std::uint32_t entry) const {
    return SectorAt(DirectorySector) + 128 * std::size_t{entry};
}

void CfbFile::Put32(std::size_t at, std::uint32_t value) {
    Put(Bytes, at, value, 4);
}

CfbFile WriteCfb(const std::vector<CfbInput>& streams, int version, std::uint32_t fatSectors) {
    CfbFile file;
    file.Shift = version == 4 ? 12 : 9;
    const std::size_t sectorSize = std::size_t{1} << file.Shift;
    const std::size_t perFat = sectorSize / 4;

    std::string body;                                          // the sectors after the header
    std::vector<std::pair<std::uint32_t, std::size_t>> chains; // first sector, sectors
    const auto place = [&](const std::string& data) {
        const auto first = static_cast<std::uint32_t>(body.size() / sectorSize);
        const std::size_t count = Up(data.size(), sectorSize);
        body += data;
        body.resize(body.size() + (count * sectorSize - data.size()), '\0');
        chains.emplace_back(first, count);
        return first;
    };

    std::string mini;
    std::vector<std::pair<std::uint32_t, std::size_t>> miniChains;
    file.Starts.assign(streams.size(), kEndOfChain);
    for (std::size_t k = 0; k < streams.size(); ++k) {
        const std::string& data = streams[k].Data;
        if (data.size() >= kMiniCutoff) {
            file.Starts[k] = place(data);
        } else if (!data.empty()) {
            file.Starts[k] = static_cast<std::uint32_t>(mini.size() / 64);
            miniChains.emplace_back(file.Starts[k], Up(data.size(), 64));
            mini += data;
            mini.resize(Up(mini.size(), 64) * 64, '\0');
        }
    }
    const std::size_t miniSize = mini.size();
    file.MiniStreamSector = mini.empty() ? kEndOfChain : place(mini);
    std::string miniFat(Up(miniSize / 64 * 4, sectorSize) * sectorSize, '\xFF');
    for (const auto& [first, count] : miniChains) {
        for (std::size_t k = 0; k < count; ++k) {
            Put(miniFat, 4 * (first + k), k + 1 < count ? first + k + 1 : kEndOfChain, 4);
        }
    }
    file.MiniFatSector = miniFat.empty() ? kEndOfChain : place(miniFat);

    std::string directory =
        Entry("Root Entry", 5, kFree, streams.empty() ? kFree : 1, file.MiniStreamSector, miniSize);
    for (std::size_t k = 0; k < streams.size(); ++k) {
        directory += Entry(streams[k].Name, 2,
                           k + 1 < streams.size() ? static_cast<std::uint32_t>(k + 2) : kFree,
                           kFree, file.Starts[k], streams[k].Data.size());
    }
    while (directory.size() % sectorSize != 0) {
        directory += Entry("", 0, kFree, kFree, 0, 0);
        directory[directory.size() - 128 + 64] = 0; // an unused entry has no name at all
    }
    file.DirectorySector = place(directory);

    // The FAT describes itself and the DIFAT too.
    const std::size_t before = body.size() / sectorSize;
    std::size_t fat = std::max<std::size_t>(fatSectors, 1), difat = 0;
    for (;;) {
        const std::size_t needFat =
            std::max<std::size_t>(fatSectors, Up(before + fat + difat, perFat));
        const std::size_t needDifat = needFat > 109 ? Up(needFat - 109, perFat - 1) : 0;
        if (needFat == fat && needDifat == difat) {
            break;
        }
        fat = needFat;
        difat = needDifat;
    }
    for (std::size_t k = 0; k < difat; ++k) {
        file.DifatSectors.push_back(static_cast<std::uint32_t>(before + k));
    }
    for (std::size_t k = 0; k < fat; ++k) {
        file.FatSectors.push_back(static_cast<std::uint32_t>(before + difat + k));
    }
    std::string table(fat * sectorSize, '\xFF');
    for (const auto& [first, count] : chains) {
        for (std::size_t k = 0; k < count; ++k) {
            Put(table, 4 * (first + k), k + 1 < count ? first + k + 1 : kEndOfChain, 4);
        }
    }
    for (std::uint32_t s : file.DifatSectors) {
        Put(table, 4 * std::size_t{s}, kDifatMark, 4);
    }
    for (std::uint32_t s : file.FatSectors) {
        Put(table, 4 * std::size_t{s}, kFatMark, 4);
    }
    std::string difatBytes(difat * sectorSize, '\xFF');
    for (std::size_t k = 109; k < fat; ++k) {
        const std::size_t index = k - 109;
        const std::size_t sector = index / (perFat - 1);
        Put(difatBytes, sector * sectorSize + 4 * (index % (perFat - 1)), file.FatSectors[k], 4);
    }
    for (std::size_t k = 0; k < difat; ++k) {
        Put(difatBytes, k * sectorSize + 4 * (perFat - 1),
            k + 1 < difat ? file.DifatSectors[k + 1] : kEndOfChain, 4);
    }
    body += difatBytes + table;

    std::string header(sectorSize, '\0');
    header.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    Put(header, 24, 0x003E, 2);
    Put(header, 26, version == 4 ? 4 : 3, 2);
    Put(header, 28, 0xFFFE, 2);
    Put(header, 30, file.Shift, 2);
    Put(header, 32, 6, 2);
    Put(header, 40, version == 4 ? Up(directory.size(), sectorSize) : 0, 4);
    Put(header, 44, fat, 4);
    Put(header, 48, file.DirectorySector, 4);
    Put(header, 56, kMiniCutoff, 4);
    Put(header, 60, file.MiniFatSector, 4);
    Put(header, 64, miniFat.size() / sectorSize, 4);
    Put(header, 68, difat ? file.DifatSectors[0] : kEndOfChain, 4);
    Put(header, 72, difat, 4);
    for (std::size_t k = 0; k < 109; ++k) {
        Put(header, 76 + 4 * k, k < fat ? file.FatSectors[k] : kFree, 4);
    }
    file.Bytes = header + body;
    return file;
}

} // namespace vellorin::test
