#pragma once
// The workbook stream of an OLE2 compound file, read through libgsf. The stream is read in
// pieces, from any offset, so that listing a workbook reads only its first substream; an
// encrypted one is read and decrypted whole when the file is opened, and read from memory.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vellorin::xls {

class CompoundFile {
public:
    // True when the bytes start with the compound-file signature.
    static bool LooksLikeCompoundFile(std::string_view bytes);

    // The whole workbook stream of a file, decrypted, when it is encrypted; nullopt when it is
    // not (DecryptedWorkbookStream of Decryption.h). It reads the stream as it is stored.
    using StreamDecryption = std::optional<std::string> (*)(const CompoundFile& file,
                                                            const std::string& fileName);

    // Opens the compound file held in `bytes` (which must outlive this object) and finds its
    // workbook stream, which `decryption` (when given) decrypts where it is encrypted. Throws
    // XlsError (one line, naming `fileName`) when the container is damaged or holds no
    // workbook, EncryptedPackageError when it holds an encrypted package, and what
    // `decryption` throws (XlsError when the password does not open the stream).
    CompoundFile(std::string_view bytes, const std::string& fileName, StreamDecryption decryption);
    ~CompoundFile();
    CompoundFile(CompoundFile&&) noexcept;
    CompoundFile& operator=(CompoundFile&&) noexcept;

    std::uint64_t StreamSize() const { return mSize; }
    // Bytes [offset, offset + size) of the workbook stream, fewer at its end. Throws XlsError
    // when the container cannot give them.
    std::string Read(std::uint64_t offset, std::size_t size) const;
    // The same into [out, out + size); returns how many bytes it wrote.
    std::size_t ReadInto(std::uint64_t offset, char* out, std::size_t size) const;
    // True when the stream was encrypted: its reads give the decrypted bytes.
    bool Decrypted() const { return mDecrypted.has_value(); }
    // True when the stream is the Excel 5.0/95 "Book" stream rather than "Workbook".
    bool OldBookStream() const { return mOldBook; }
    // The application that last saved the file, as its summary information names it ("" when
    // it names none).
    std::string CreatingApplication() const;
    // True when the container holds a stream of this name at its root.
    bool HasStream(const char* name) const;

private:
    struct Handles;
    std::unique_ptr<Handles> mHandles;
    std::uint64_t mSize = 0;
    bool mOldBook = false;
    std::string mFileName;
    std::optional<std::string> mDecrypted;
};

} // namespace vellorin::xls
