/*
 * Opens a workbook package and serves its parts by name, ignoring ASCII case and leading slashes.
 * A package is either a zip read through libzip from bytes it keeps alive, or a set of in-memory
 * parts (plain strings plus written parts that produce their own text), and Archive::InMemory
 * decides which path every accessor takes. Read gathers what Stream hands over in 64 KiB pieces,
 * and Stream enforces mPartLimit as it goes. Inflate decompresses a whole deflated entry into an
 * anonymous mapping only when its sizes allow it, and otherwise returns nullopt so the caller can
 * fall back to Stream. TakeWhole moves an in-memory part out, so it can be taken once.
 */
#include "Package.h"

#include "HugePages.h"
#include "XlsxError.h"

#include <algorithm>
#include <cctype>
#include <libdeflate.h>
#include <memory>
#include <sys/mman.h>
#include <unordered_map>
#include <vector>
#include <zip.h>

namespace vellorin::xlsx {

namespace {

// Owners of the C handles, each freed by its library's own call.
template <auto Free> struct FreeWith {
    template <typename T> void operator()(T* handle) const { Free(handle); }
};
using ZipArchive = std::unique_ptr<zip_t, FreeWith<zip_discard>>;
using ZipSource = std::unique_ptr<zip_source_t, FreeWith<zip_source_free>>;
using ZipFile = std::unique_ptr<zip_file_t, FreeWith<zip_fclose>>;
using Decompressor =
    std::unique_ptr<libdeflate_decompressor, FreeWith<libdeflate_free_decompressor>>;

// Pairs zip_error_init with zip_error_fini; copying is deleted so fini runs exactly once per
// initialised error.
struct ZipError {
    zip_error_t Error;
    ZipError() { zip_error_init(&Error); }
    ~ZipError() { zip_error_fini(&Error); }
    ZipError(const ZipError&) = delete;
    ZipError& operator=(const ZipError&) = delete;
};

} // namespace

// Bytes is declared before Zip, so the archive is destroyed first and never reads a freed buffer;
// the buffer source was created without taking ownership, so Bytes must outlive Zip. Index is
// empty for in-memory packages, which use Memory and Written instead.
struct Package::Archive {
    std::optional<FileBytes> Bytes;
    ZipArchive Zip;
    bool InMemory = false;
    Parts Memory;
    std::vector<WrittenPart> Written;
    // Entry index by lower-case name: libzip finds a name without regard to case by trying
    // every entry, which a workbook of thousands of worksheets would pay per lookup.
    std::unordered_map<std::string, zip_int64_t> Index;

    // Built once, just after the archive opens; Locate depends on it. emplace keeps the first
    // entry when two names differ only in case, so later duplicates cannot be reached by name.
    void IndexEntries() {
        const zip_int64_t count = zip_get_num_entries(Zip.get(), 0);
        Index.reserve(static_cast<std::size_t>(std::max<zip_int64_t>(count, 0)));
        for (zip_int64_t i = 0; i < count; ++i) {
            if (const char* name = zip_get_name(Zip.get(), static_cast<zip_uint64_t>(i), 0)) {
                Index.emplace(LowerAscii(name), i); // the first of equal names, as libzip
            }
        }
    }
    // Returns -1 for an absent name, and callers test for a negative index.
    zip_int64_t Locate(const std::string& name) const {
        const auto found = Index.find(LowerAscii(name));
        return found == Index.end() ? -1 : found->second;
    }
    // Takes its argument by value and lowers only A-Z in the copy, so "xl/Workbook.XML" becomes
    // "xl/workbook.xml" and other bytes pass unchanged.
    static std::string LowerAscii(std::string text) {
        for (char& c : text) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return text;
    }
};

namespace {

// Only the first character is lowered, so a message beginning "Can't" becomes "can't" while the
// rest keeps its case.
std::string ZipErrorText(zip_error_t* error) {
    std::string text = zip_error_strerror(error);
    // libzip words its messages in sentence case; the one-line errors read better without
    // a capital in the middle.
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') {
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    }
    return text;
}

// Part names compare ignoring ASCII case.
bool SamePartName(std::string_view a, std::string_view b) {
    // Casts to unsigned char before std::tolower, because a negative char is not a valid argument
    // to it.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Strips every leading slash, so "/xl/workbook.xml" and "//xl/workbook.xml" both become
// "xl/workbook.xml", the form stored in the archive.
std::string Trimmed(std::string_view part) {
    while (!part.empty() && part.front() == '/') {
        part.remove_prefix(1);
    }
    return std::string(part);
}

} // namespace

// Only a mapped buffer is unmapped; owned text is freed with mOwned. A moved-from part has a null
// mData, so its mapping is never unmapped twice.
InflatedPart::~InflatedPart() {
    if (mData && mMapped) {
        munmap(mData, mSize);
    }
}

// For owned text the pointer is taken again from this object's string, so it follows the moved
// storage; mapped memory keeps its address.
InflatedPart::InflatedPart(InflatedPart&& other) noexcept
    : mOwned(std::move(other.mOwned)), mData(other.mMapped ? other.mData : mOwned.data()),
      mSize(other.mSize), mMapped(other.mMapped), mReleased(other.mReleased), mTaken(other.mTaken),
      mWatcher(std::move(other.mWatcher)) {
    other.mData = nullptr;
}

// The watcher hears every end it is given, but pages are handed back only in whole 2 MiB steps
// below end. For example, end = 5 MiB gives whole = 4 MiB and releases [mReleased, 4 MiB). A later
// end of 3 MiB gives 2 MiB, which is not past mReleased, so nothing happens: mReleased only grows.
void InflatedPart::Release(std::size_t end) {
    if (mWatcher) {
        mWatcher(end);
    }
    // In whole huge pages, which the memory may be made of.
    constexpr std::size_t page = std::size_t{2} << 20;
    const std::size_t whole = end / page * page;
    if (whole > mReleased) {
        ReleasePages(mData + mReleased, whole - mReleased);
        mReleased = whole;
    }
}

// Accepts a local file header signature ("PK" 3 4) or an end-of-central-directory signature ("PK"
// 5 6); the latter is how an empty archive begins.
bool Package::LooksLikeZip(std::string_view bytes) {
    return bytes.size() >= 4 && bytes[0] == 'P' && bytes[1] == 'K' &&
           ((bytes[2] == '\x03' && bytes[3] == '\x04') ||
            (bytes[2] == '\x05' && bytes[3] == '\x06'));
}

Package::Package(std::string bytes, std::string fileName)
    : Package(FileBytes::FromString(std::move(bytes)), std::move(fileName)) {}

Package::Package(FileBytes bytes, std::string fileName)
    : mArchive(std::make_unique<Archive>()), mFileName(std::move(fileName)) {
    // The bytes are moved into the Archive before the view is taken, so the view points at storage
    // that lives as long as the package.
    const std::string_view view = mArchive->Bytes.emplace(std::move(bytes)).View();
    ZipError error;
    ZipSource source(zip_source_buffer_create(view.data(), view.size(), 0, &error.Error));
    if (!source) {
        throw XlsxError(mFileName + ": cannot read the package (" + ZipErrorText(&error.Error) +
                        ")");
    }
    mArchive->Zip.reset(
        zip_open_from_source(source.get(), ZIP_RDONLY | ZIP_CHECKCONS, &error.Error));
    // On failure the source is still owned by the unique_ptr and freed here; only after a
    // successful open is it released to the archive.
    if (!mArchive->Zip.get()) {
        throw XlsxError(mFileName + ": the package is damaged or not a zip archive (" +
                        ZipErrorText(&error.Error) + ")");
    }
    (void)source.release(); // the archive owns it now
    mArchive->IndexEntries();
}

// The default-constructed package has no zip handle; every accessor checks InMemory before
// touching Zip.
Package Package::FromParts(Parts parts, std::string fileName, std::vector<WrittenPart> written) {
    Package package;
    package.mArchive = std::make_unique<Archive>();
    package.mArchive->InMemory = true;
    package.mArchive->Memory = std::move(parts);
    package.mArchive->Written = std::move(written);
    package.mFileName = std::move(fileName);
    return package;
}

// A linear scan that trims the name first; the first part whose name matches without regard to
// case wins.
const std::string* Package::MemoryPart(std::string_view part) const {
    const std::string name = Trimmed(part);
    for (const auto& [partName, content] : mArchive->Memory) {
        if (SamePartName(partName, name)) {
            return &content;
        }
    }
    return nullptr;
}

const Package::WrittenPart* Package::Written(std::string_view part) const {
    const std::string name = Trimmed(part);
    for (const WrittenPart& written : mArchive->Written) {
        if (SamePartName(written.Name, name)) {
            return &written;
        }
    }
    return nullptr;
}

// Only in-memory written parts carry a skeleton; a zip package always yields nullopt.
std::optional<std::string_view> Package::Skeleton(std::string_view part) const {
    if (const WrittenPart* written = mArchive->InMemory ? Written(part) : nullptr) {
        return written->Skeleton;
    }
    return std::nullopt;
}

Package::~Package() = default;
Package::Package(Package&&) noexcept = default;
Package& Package::operator=(Package&&) noexcept = default;

bool Package::Has(std::string_view part) const {
    if (mArchive->InMemory) {
        return MemoryPart(part) != nullptr || Written(part) != nullptr;
    }
    return mArchive->Locate(Trimmed(part)) >= 0;
}

// Gives 0 for a missing part or a zip entry whose size libzip does not know; a written part
// reports the size hint it was built with.
std::uint64_t Package::DeclaredSize(std::string_view part) const {
    if (mArchive->InMemory) {
        if (const WrittenPart* written = Written(part)) {
            return written->SizeHint;
        }
        const std::string* content = MemoryPart(part);
        return content ? content->size() : 0;
    }
    const zip_int64_t index = mArchive->Locate(Trimmed(part));
    zip_stat_t stat;
    if (index < 0 ||
        zip_stat_index(mArchive->Zip.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE)) {
        return 0;
    }
    return stat.size;
}

// Names come back as stored, neither trimmed nor lowered, with in-memory plain parts before
// written ones.
std::vector<std::string> Package::PartNames() const {
    std::vector<std::string> names;
    if (mArchive->InMemory) {
        for (const auto& [name, content] : mArchive->Memory) {
            names.push_back(name);
        }
        for (const WrittenPart& written : mArchive->Written) {
            names.push_back(written.Name);
        }
        return names;
    }
    const zip_int64_t count = zip_get_num_entries(mArchive->Zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        if (const char* name = zip_get_name(mArchive->Zip.get(), static_cast<zip_uint64_t>(i), 0)) {
            names.emplace_back(name);
        }
    }
    return names;
}

std::string Package::Read(std::string_view part) const {
    std::string text;
    const std::uint64_t declared = DeclaredSize(part);
    // Reserves only for a declared size within mPartLimit and under 1 GiB, so a false header
    // cannot force a huge allocation; Stream still enforces the limit on what it really delivers.
    if (declared <= mPartLimit && declared < (std::uint64_t{1} << 30)) {
        text.reserve(static_cast<std::size_t>(declared));
    }
    Stream(part, [&text](std::string_view piece) { text.append(piece); });
    return text;
}

// From a zip this is Inflate; in memory only plain parts can be taken, so a written part yields
// nullopt here.
std::optional<InflatedPart> Package::TakeWhole(std::string_view part) {
    if (!mArchive->InMemory) {
        return Inflate(part);
    }
    const std::string name = Trimmed(part);
    const auto entry =
        std::find_if(mArchive->Memory.begin(), mArchive->Memory.end(),
                     [&name](const auto& named) { return SamePartName(named.first, name); });
    if (entry == mArchive->Memory.end()) {
        return std::nullopt;
    }
    std::optional<InflatedPart> whole(std::in_place, std::move(entry->second));
    mArchive->Memory.erase(entry); // read again, the part is missing, and says so
    return whole;
}

std::optional<InflatedPart> Package::Inflate(std::string_view part) const {
    // Parts that inflate to more than this many times their compressed size are streamed, so
    // that a zip bomb never takes more memory than what it is read into.
    constexpr std::uint64_t kMostRatio = 64;
    if (mArchive->InMemory) {
        return std::nullopt; // nothing to inflate: Stream hands the part over in pieces
    }
    const std::string name = Trimmed(part);
    const zip_int64_t index = mArchive->Locate(name);
    zip_stat_t stat;
    if (index < 0 ||
        zip_stat_index(mArchive->Zip.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0) {
        return std::nullopt;
    }
    constexpr zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD |
                                    ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
    // These refusals give nullopt, not an error. For example, 100 MiB inflated from 1 MiB
    // compressed: 104857600 / 64 = 1638400, which exceeds 1048576, so the part must be streamed.
    if ((stat.valid & needed) != needed || stat.encryption_method != ZIP_EM_NONE ||
        stat.comp_method != ZIP_CM_DEFLATE || stat.size == 0 || stat.size > mPartLimit ||
        stat.size / kMostRatio > stat.comp_size) {
        return std::nullopt;
    }
    const auto damaged = [&](const std::string& why) {
        return XlsxError(mFileName + ": part " + name + " is damaged (" + why + ")");
    };
    std::vector<char> compressed(static_cast<std::size_t>(stat.comp_size));
    {
        // ZIP_FL_COMPRESSED reads the raw deflate bytes so libdeflate can inflate them in one call
        // instead of libzip.
        const ZipFile file(zip_fopen_index(mArchive->Zip.get(), static_cast<zip_uint64_t>(index),
                                           ZIP_FL_COMPRESSED));
        if (!file) {
            return std::nullopt; // Stream names the reason
        }
        const zip_int64_t got = zip_fread(file.get(), compressed.data(), compressed.size());
        // A short read is a damaged part and throws, unlike the nullopt cases above.
        if (got < 0 || static_cast<zip_uint64_t>(got) != stat.comp_size) {
            throw damaged("its compressed data is cut short");
        }
    }
    const std::size_t size = static_cast<std::size_t>(stat.size);
    // Address space only: pages cost memory when the inflater writes them.
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED) {
        return std::nullopt;
    }
    PreferHugePages(memory, size);
    // From here the mapping is owned by inflated, so each throw below unmaps it through the
    // destructor.
    InflatedPart inflated(static_cast<char*>(memory), size);
    const Decompressor decompressor(libdeflate_alloc_decompressor());
    if (!decompressor) {
        throw std::bad_alloc();
    }
    std::size_t written = 0;
    libdeflate_result result = LIBDEFLATE_BAD_DATA;
    {
        // The inflater fills every byte: its pages are made ready on another thread meanwhile.
        const PageWarmer warmer(static_cast<char*>(memory), size, size);
        result = libdeflate_deflate_decompress(decompressor.get(), compressed.data(),
                                               compressed.size(), memory, size, &written);
    }
    // The output must fill the declared size exactly; a shorter or failed result is an error.
    if (result != LIBDEFLATE_SUCCESS || written != size) {
        throw damaged("its compressed data is invalid or does not match its size");
    }
    // The checksum covers the whole output and must match the CRC recorded for the entry.
    if (libdeflate_crc32(0, memory, size) != stat.crc) {
        throw damaged("CRC error");
    }
    return inflated;
}

// In memory, a written part writes itself into the sink, while a plain part goes in 64 KiB slices;
// an empty part never calls the sink.
void Package::Stream(std::string_view part,
                     const std::function<void(std::string_view)>& sink) const {
    const std::string name = Trimmed(part);
    if (mArchive->InMemory) {
        if (const WrittenPart* written = Written(part)) {
            written->Write(sink);
            return;
        }
        const std::string* content = MemoryPart(part);
        if (!content) {
            throw XlsxError(mFileName + ": the package has no part " + name);
        }
        constexpr std::size_t kPiece = 64 * 1024;
        const std::string_view text = *content;
        for (std::size_t at = 0; at < text.size(); at += kPiece) {
            sink(text.substr(at, kPiece));
        }
        return;
    }
    const zip_int64_t index = mArchive->Locate(name);
    if (index < 0) {
        throw XlsxError(mFileName + ": the package has no part " + name);
    }
    zip_stat_t stat;
    if (zip_stat_index(mArchive->Zip.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0) {
        throw XlsxError(mFileName + ": cannot read part " + name + " of the package");
    }
    // Each check applies only when libzip marks that field valid, and an unknown field lets
    // reading go ahead.
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
        throw XlsxError(mFileName + ": part " + name + " is encrypted");
    }
    if ((stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method != ZIP_CM_STORE &&
        stat.comp_method != ZIP_CM_DEFLATE) {
        throw XlsxError(mFileName + ": part " + name + " uses an unsupported compression method (" +
                        std::to_string(stat.comp_method) + ")");
    }
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > mPartLimit) {
        throw XlsxError(mFileName + ": part " + name + " is larger than " +
                        std::to_string(mPartLimit >> 20) + " MB inflated; refusing to read it");
    }
    // Flag 0 has libzip do the decompression itself, for both stored and deflated entries.
    const ZipFile file(zip_fopen_index(mArchive->Zip.get(), static_cast<zip_uint64_t>(index), 0));
    if (!file) {
        throw XlsxError(mFileName + ": cannot open part " + name + " of the package (" +
                        ZipErrorText(zip_get_error(mArchive->Zip.get())) + ")");
    }
    std::vector<char> buffer(64 * 1024);
    std::uint64_t total = 0;
    while (true) {
        const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
        if (got < 0) {
            throw XlsxError(mFileName + ": part " + name + " is damaged (" +
                            ZipErrorText(zip_file_get_error(file.get())) + ")");
        }
        // A read of 0 bytes is the end of the part.
        if (got == 0) {
            return;
        }
        total += static_cast<std::uint64_t>(got);
        // The declared size can lie; the count of what was really inflated cannot.
        if (total > mPartLimit) {
            throw XlsxError(mFileName + ": part " + name + " is larger than " +
                            std::to_string(mPartLimit >> 20) + " MB inflated; refusing to read it");
        }
        // The view points into a buffer that the next read overwrites, so a sink that keeps data
        // must copy it.
        sink(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
}

} // namespace vellorin::xlsx
