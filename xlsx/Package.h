#pragma once
// Read access to the parts of a zip package held in memory. A part is inflated whole when
// its sizes are believable, else in a stream that counts what it inflates; either way it is
// checked against its CRC and refused past a size limit, so a zip bomb costs neither
// unbounded memory nor unbounded time.

#include "FileBytes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellorin::xlsx {

// A part whole in memory of its own: inflated into a mapping, or taken from a package of
// parts in memory. The memory of what has been read for the last time can be given back
// as the reading goes on, so that a huge part and what is made of it are never held whole
// together.
class InflatedPart {
public:
    // Takes the mapping [data, data + size).
    InflatedPart(char* data, std::size_t size) : mData(data), mSize(size), mMapped(true) {}
    explicit InflatedPart(std::string text)
        : mOwned(std::move(text)), mData(mOwned.data()), mSize(mOwned.size()) {}
    ~InflatedPart();
    InflatedPart(InflatedPart&& other) noexcept;
    InflatedPart& operator=(InflatedPart&&) = delete;

    std::string_view Text() const { return {mData, mSize}; }
    // The text, for a last reading that changes it where it lies (decoding in place).
    char* Take() {
        mTaken = true;
        return mData;
    }
    // Gives back the whole pages of the text before `end`, which must not be read again.
    void Release(std::size_t end);
    // True once the text is no longer whole as inflated: read the part afresh.
    bool Released() const { return mTaken || mReleased > 0; }
    // `watcher` is told the end given to every Release from now on: how far the last
    // reading has come.
    void WatchReleases(std::function<void(std::size_t end)> watcher) {
        mWatcher = std::move(watcher);
    }

private:
    std::string mOwned; // the text, when it is not a mapping
    char* mData;
    std::size_t mSize;
    bool mMapped = false;
    std::size_t mReleased = 0;
    bool mTaken = false;
    std::function<void(std::size_t)> mWatcher;
};

class Package {
public:
    // Parts larger than this, inflated, are refused unless the caller sets another limit.
    static constexpr std::uint64_t DefaultPartLimit = std::uint64_t{4} << 30;

    // True when the bytes start like a zip archive (a local file header, or the end record
    // of an empty archive).
    static bool LooksLikeZip(std::string_view bytes);

    // Takes the archive bytes, read or mapped, and reads them where they lie. `fileName`
    // names the file in error messages. Throws XlsxError when the bytes are not a readable
    // zip archive.
    Package(FileBytes bytes, std::string fileName);
    Package(std::string bytes, std::string fileName);
    // A package made of parts already in memory (name, content), as a reader of another
    // format builds it: nothing to inflate or check.
    using Parts = std::vector<std::pair<std::string, std::string>>;
    // A part written afresh each time it is read, instead of held: a worksheet whose cells
    // are translated from another format as they are read. `Write` hands the whole part to
    // its sink in pieces; `Skeleton` is the part with its cell data left out (see
    // SkeletonReader), which its layout is read from; `SizeHint` is about its size.
    struct WrittenPart {
        std::string Name;
        std::string Skeleton;
        std::function<void(const std::function<void(std::string_view)>& sink)> Write;
        std::uint64_t SizeHint = 0;
    };
    static Package FromParts(Parts parts, std::string fileName,
                             std::vector<WrittenPart> written = {});
    ~Package();
    Package(Package&&) noexcept;
    Package& operator=(Package&&) noexcept;

    const std::string& FileName() const { return mFileName; }
    void SetPartLimit(std::uint64_t limit) { mPartLimit = limit; }

    // Part names are given without a leading "/" and compared ignoring ASCII case.
    bool Has(std::string_view part) const;
    // The inflated size the archive declares for a part (0 when absent).
    std::uint64_t DeclaredSize(std::string_view part) const;
    // Every entry name, in archive order.
    std::vector<std::string> PartNames() const;

    // The whole part. Throws XlsxError when it is missing, corrupt, compressed with a method
    // other than stored or deflate, or larger than the limit.
    std::string Read(std::string_view part) const;
    // The whole part, inflated in one go, which is several times faster than a stream: when
    // it is deflated and its sizes are believable (a size beyond the limit, or one far beyond
    // what its compressed data could hold, is left to Stream, which counts what it inflates).
    // Throws XlsxError when the data is damaged.
    std::optional<InflatedPart> Inflate(std::string_view part) const;
    // The part whole, to be read where it lies: inflated as Inflate does, or, in a package
    // of parts in memory, the part itself, which the package then holds no more.
    std::optional<InflatedPart> TakeWhole(std::string_view part);
    // The part with its cell data left out, when the package can give it without reading
    // the cells (a written part); else nothing.
    std::optional<std::string_view> Skeleton(std::string_view part) const;
    // The part in pieces, handed to `sink` as they are inflated (at most 64 KB each) or
    // written.
    void Stream(std::string_view part, const std::function<void(std::string_view)>& sink) const;

private:
    Package() = default;
    const std::string* MemoryPart(std::string_view part) const;
    const WrittenPart* Written(std::string_view part) const;
    struct Archive;
    std::unique_ptr<Archive> mArchive;
    std::string mFileName;
    std::uint64_t mPartLimit = DefaultPartLimit;
};

} // namespace vellorin::xlsx
