/*
 * Opens an .xls container through libgsf, loaded at run time on first use, and serves its workbook
 * stream for reads at any offset. The constructor wraps the caller's bytes in a gsf memory input
 * and opens it as an OLE2 file. It then refuses an encrypted package, takes the "Workbook" stream
 * or else "Book", and checks that stream's size. Last, it lets the decryption callback read the
 * stream through this object and replace it with decrypted bytes. Handles owns the three gsf
 * objects; reads come from mDecrypted when it is set and otherwise seek and read the gsf stream.
 */
#include "CompoundFile.h"

#include "BiffString.h"
#include "LateLibrary.h"
#include "RecordFields.h"
#include "XlsError.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace vellorin::xls {

namespace {

// libgsf is loaded when the first compound file is opened, not when the program starts:
// with the libraries it needs (glib, libxml2, ICU's data) it maps some 50 MB, which a
// program that reads only text and .xlsx workbooks should not carry.
struct Gsf {
    // Each pointer has the exact type of the libgsf or glib function it is looked up for, so calls
    // through it are checked against the library's own declarations.
    decltype(&::gsf_init) Init = nullptr;
    decltype(&::gsf_input_memory_new) InputMemoryNew = nullptr;
    decltype(&::gsf_infile_msole_new) InfileMsoleNew = nullptr;
    decltype(&::gsf_infile_child_by_name) ChildByName = nullptr;
    decltype(&::gsf_input_size) InputSize = nullptr;
    decltype(&::gsf_input_seek) InputSeek = nullptr;
    decltype(&::gsf_input_read) InputRead = nullptr;
    decltype(&::g_object_unref) Unref = nullptr;
    decltype(&::g_error_free) ErrorFree = nullptr;
    decltype(&::g_log_set_handler) LogSetHandler = nullptr;
    // True only when the library opened and all ten lookups succeeded.
    bool Loaded = false;
};

const Gsf& LoadGsf() {
    static Gsf gsf;
    static std::once_flag loaded;
    // call_once runs the load a single time even when files are opened on several threads at once.
    // A failure is not retried, so every later open reports the same missing library.
    std::call_once(loaded, [] {
        // RTLD_NOW makes missing dependencies fail here rather than at a first call; RTLD_LOCAL
        // keeps the library's symbols out of other libraries' lookups.
        void* library = dlopen("libgsf-1.so.114", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            return;
        }
        // && stops at the first lookup that fails, leaving Loaded false.
        gsf.Loaded = FindIn(library, "gsf_init", gsf.Init) &&
                     FindIn(library, "gsf_input_memory_new", gsf.InputMemoryNew) &&
                     FindIn(library, "gsf_infile_msole_new", gsf.InfileMsoleNew) &&
                     FindIn(library, "gsf_infile_child_by_name", gsf.ChildByName) &&
                     FindIn(library, "gsf_input_size", gsf.InputSize) &&
                     FindIn(library, "gsf_input_seek", gsf.InputSeek) &&
                     FindIn(library, "gsf_input_read", gsf.InputRead) &&
                     FindIn(library, "g_object_unref", gsf.Unref) &&
                     FindIn(library, "g_error_free", gsf.ErrorFree) &&
                     FindIn(library, "g_log_set_handler", gsf.LogSetHandler);
        if (!gsf.Loaded) {
            return;
        }
        // Runs once, before any other gsf call.
        gsf.Init();
        // libgsf warns about damaged files on standard error; the reader's own one-line
        // errors say what matters.
        for (const char* domain : {"libgsf:msole", "libgsf"}) {
            // The handler is an empty captureless lambda converted to a GLogFunc. Only the
            // warning, message, info and debug levels of the two listed domains are routed to it.
            gsf.LogSetHandler(
                domain,
                static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                            G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG),
                [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
        }
    });
    return gsf;
}

// The application name (PIDSI_APPNAME) in a SummaryInformation property set: read here, not
// by libgsf, whose reader loses memory on damaged property sets.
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
    // Each property takes 8 bytes for its identifier and offset, so the count is capped at what
    // the set could hold.
    const std::size_t count = std::min<std::size_t>(Read32(set, 4), set.size() / 8);
    // Code page 1252 is assumed unless property 1 is found with the short-integer type.
    std::uint16_t codePage = 1252;
    std::size_t name = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t id = Read32(set, 8 + 8 * k);
        // Offsets count from the set's start, and each value is read 4 bytes after its type word.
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
    // A name of 0 means no application name was listed; the set's own size sits at offset 0, so no
    // property starts there.
    if (name == 0 || (type != kBytes && type != kUnits) || name + 8 > set.size()) {
        return {};
    }
    const bool wide = type == kUnits || codePage == 1200;
    const std::size_t unit = wide ? 2 : 1;
    // Example: a type-0x1F value counting 6 units takes 12 bytes and gives 6 characters, and a
    // type-0x1E value of 10 bytes in code page 1200 gives 5. Both are clamped to the bytes the set
    // holds after the value's 8-byte header.
    const std::size_t length =
        std::min<std::size_t>(Read32(set, name + 4) * (type == kUnits ? 2 : 1),
                              set.size() - name - 8) /
        unit;
    BiffString text;
    // StringCursor is given a leading byte, 1 when the text is wide and 0 when it is not, followed
    // by exactly length characters' worth of bytes.
    StringCursor(std::string(1, wide ? '\x01' : '\0') +
                 std::string(set.substr(name + 8, length * unit)))
        .ReadCharacters(text, length);
    // The length counts a closing null, so the text is cut at its first null.
    const std::size_t end = text.Text.find('\0');
    return end == std::string::npos ? text.Text : text.Text.substr(0, end);
}

} // namespace

// Holds the memory input, the OLE2 file opened on it and the workbook stream. The destructor drops
// the stream first, then the root, then the source. When libgsf failed to load, all three are null
// and Unref is never reached.
struct CompoundFile::Handles {
    GsfInput* Source = nullptr;
    GsfInfile* Root = nullptr;
    GsfInput* Stream = nullptr;
    ~Handles() {
        const Gsf& gsf = LoadGsf();
        for (void* handle :
             {static_cast<void*>(Stream), static_cast<void*>(Root), static_cast<void*>(Source)}) {
            if (handle) {
                gsf.Unref(handle);
            }
        }
    }
};

bool CompoundFile::LooksLikeCompoundFile(std::string_view bytes) {
    constexpr std::string_view signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    return bytes.substr(0, signature.size()) == signature;
}

CompoundFile::CompoundFile(std::string_view bytes, const std::string& fileName,
                           StreamDecryption decryption)
    : mHandles(std::make_unique<Handles>()), mFileName(fileName) {
    const Gsf& gsf = LoadGsf();
    if (!gsf.Loaded) {
        throw XlsError(fileName + ": cannot read .xls workbooks without the compound-file "
                                  "library libgsf-1 (Debian package libgsf-1-114)");
    }
    // FALSE tells libgsf not to free the bytes; they stay the caller's and must outlive this
    // object.
    mHandles->Source = gsf.InputMemoryNew(reinterpret_cast<const guint8*>(bytes.data()),
                                          static_cast<gsf_off_t>(bytes.size()), FALSE);
    if (!mHandles->Source) {
        throw XlsError(fileName + ": cannot read the compound file");
    }
    GError* error = nullptr;
    mHandles->Root = gsf.InfileMsoleNew(mHandles->Source, &error);
    if (!mHandles->Root) {
        // libgsf's message is kept when it gives one, and its line breaks become spaces so the
        // error stays on one line.
        std::string why = error && error->message ? error->message : "not a compound file";
        if (error) {
            gsf.ErrorFree(error);
        }
        for (char& c : why) {
            if (c == '\n' || c == '\r') {
                c = ' ';
            }
        }
        throw XlsError(fileName + ": the compound file is damaged (" + why + ")");
    }
    // Tested before the workbook streams, so an encrypted package is reported as such rather than
    // as a file with no workbook.
    if (HasStream("EncryptedPackage")) {
        throw EncryptedPackageError(PasswordMessage(fileName));
    }
    // "Workbook" is tried first; the older "Book" stream is taken only when it is absent, and
    // mOldBook records which was found.
    mHandles->Stream = gsf.ChildByName(mHandles->Root, "Workbook");
    if (!mHandles->Stream) {
        mHandles->Stream = gsf.ChildByName(mHandles->Root, "Book");
        mOldBook = mHandles->Stream != nullptr;
    }
    if (!mHandles->Stream) {
        throw XlsError(fileName + ": the compound file holds no workbook stream (is it an "
                                  "Excel workbook?)");
    }
    const gsf_off_t size = gsf.InputSize(mHandles->Stream);
    // A stream cannot hold more than the file it is stored in.
    if (size < 0 || static_cast<std::uint64_t>(size) > bytes.size()) {
        throw XlsError(fileName + ": the compound file is damaged (its workbook stream claims " +
                       std::to_string(size) + " bytes in a file of " +
                       std::to_string(bytes.size()) + ")");
    }
    // mSize is set before decryption runs because the callback reads the stream through ReadInto.
    // ReadInto clamps to mSize and, while mDecrypted is still empty, reads through libgsf.
    mSize = static_cast<std::uint64_t>(size);
    // A Book stream is never passed to the decryption callback.
    if (!mOldBook && decryption) {
        mDecrypted = decryption(*this, fileName);
    }
}

// Defined here, where Handles is complete, because std::unique_ptr needs the full type to destroy
// it.
CompoundFile::~CompoundFile() = default;
CompoundFile::CompoundFile(CompoundFile&&) noexcept = default;
CompoundFile& CompoundFile::operator=(CompoundFile&&) noexcept = default;

// ChildByName hands back a reference of its own, which is released at once; only the child's
// presence matters.
bool CompoundFile::HasStream(const char* name) const {
    const Gsf& gsf = LoadGsf();
    GsfInput* child = gsf.ChildByName(mHandles->Root, name);
    if (!child) {
        return false;
    }
    gsf.Unref(child);
    return true;
}

std::string CompoundFile::CreatingApplication() const {
    const Gsf& gsf = LoadGsf();
    GsfInput* summary = gsf.ChildByName(mHandles->Root, "\005SummaryInformation");
    if (!summary) {
        return {};
    }
    // The property set is small; a damaged one only loses the name.
    const gsf_off_t size = gsf.InputSize(summary);
    // The size is clamped to between 0 and 1 MiB. A negative size gives an empty buffer, and a
    // clamped one only shortens what ApplicationName sees.
    std::string bytes(static_cast<std::size_t>(std::clamp<gsf_off_t>(size, 0, 1 << 20)), '\0');
    // A failed seek or read clears the buffer, which ApplicationName, needing at least 48 bytes,
    // turns into "".
    if (gsf.InputSeek(summary, 0, G_SEEK_SET) ||
        !gsf.InputRead(summary, bytes.size(), reinterpret_cast<guint8*>(bytes.data()))) {
        bytes.clear();
    }
    gsf.Unref(summary);
    return ApplicationName(bytes);
}

// The string is sized to the bytes left after offset before reading, so an offset at or past the
// end gives an empty string.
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
    if (size == 0) {
        return 0;
    }
    // Once decryption has filled mDecrypted, reads come from it and libgsf is not touched.
    if (mDecrypted) {
        std::memcpy(out, mDecrypted->data() + offset, size);
        return size;
    }
    const Gsf& gsf = LoadGsf();
    // All reads share the stream's position, so each read seeks first; a failed seek or read
    // throws with the offset in the message.
    if (gsf.InputSeek(mHandles->Stream, static_cast<gsf_off_t>(offset), G_SEEK_SET) ||
        !gsf.InputRead(mHandles->Stream, size, reinterpret_cast<guint8*>(out))) {
        throw XlsError(mFileName +
                       ": the compound file is damaged (its workbook stream cannot "
                       "be read at offset " +
                       std::to_string(offset) + ")");
    }
    return size;
}

} // namespace vellorin::xls
