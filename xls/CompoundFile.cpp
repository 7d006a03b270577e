#include "CompoundFile.h"

#include "XlsError.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-utils.h>

#include <mutex>

namespace vellorin::xls {

struct CompoundFile::Handles {
    GsfInput* Source = nullptr;
    GsfInfile* Root = nullptr;
    GsfInput* Stream = nullptr;
    ~Handles() {
        if (Stream) {
            g_object_unref(Stream);
        }
        if (Root) {
            g_object_unref(Root);
        }
        if (Source) {
            g_object_unref(Source);
        }
    }
};

bool CompoundFile::LooksLikeCompoundFile(std::string_view bytes) {
    constexpr std::string_view signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    return bytes.substr(0, signature.size()) == signature;
}

CompoundFile::CompoundFile(std::string_view bytes, const std::string& fileName)
    : mHandles(std::make_unique<Handles>()), mFileName(fileName) {
    static std::once_flag initialised;
    std::call_once(initialised, [] {
        gsf_init();
        // libgsf warns about damaged files on standard error; the reader's own one-line
        // errors say what matters.
        for (const char* domain : {"libgsf:msole", "libgsf"}) {
            g_log_set_handler(
                domain,
                static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                            G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG),
                [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
        }
    });
    mHandles->Source = gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()),
                                            static_cast<gsf_off_t>(bytes.size()), FALSE);
    if (!mHandles->Source) {
        throw XlsError(fileName + ": cannot read the compound file");
    }
    GError* error = nullptr;
    mHandles->Root = gsf_infile_msole_new(mHandles->Source, &error);
    if (!mHandles->Root) {
        std::string why = error && error->message ? error->message : "not a compound file";
        if (error) {
            g_error_free(error);
        }
        for (char& c : why) {
            if (c == '\n' || c == '\r') {
                c = ' ';
            }
        }
        throw XlsError(fileName + ": the compound file is damaged (" + why + ")");
    }
    mHandles->Stream = gsf_infile_child_by_name(mHandles->Root, "Workbook");
    if (!mHandles->Stream) {
        mHandles->Stream = gsf_infile_child_by_name(mHandles->Root, "Book");
        mOldBook = mHandles->Stream != nullptr;
    }
    if (!mHandles->Stream) {
        if (HasStream("EncryptedPackage")) {
            throw XlsError(fileName +
                           ": this workbook is protected with a password and cannot be read");
        }
        throw XlsError(fileName + ": the compound file holds no workbook stream (is it an "
                                  "Excel workbook?)");
    }
    const gsf_off_t size = gsf_input_size(mHandles->Stream);
    // A stream cannot hold more than the file it is stored in.
    if (size < 0 || static_cast<std::uint64_t>(size) > bytes.size()) {
        throw XlsError(fileName + ": the compound file is damaged (its workbook stream claims " +
                       std::to_string(size) + " bytes in a file of " +
                       std::to_string(bytes.size()) + ")");
    }
    mSize = static_cast<std::uint64_t>(size);
}

CompoundFile::~CompoundFile() = default;
CompoundFile::CompoundFile(CompoundFile&&) noexcept = default;
CompoundFile& CompoundFile::operator=(CompoundFile&&) noexcept = default;

bool CompoundFile::HasStream(const char* name) const {
    GsfInput* child = gsf_infile_child_by_name(mHandles->Root, name);
    if (!child) {
        return false;
    }
    g_object_unref(child);
    return true;
}

std::string CompoundFile::Read(std::uint64_t offset, std::size_t size) const {
    if (offset >= mSize) {
        return {};
    }
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size, mSize - offset));
    std::string out(size, '\0');
    if (size == 0) {
        return out;
    }
    if (gsf_input_seek(mHandles->Stream, static_cast<gsf_off_t>(offset), G_SEEK_SET) ||
        !gsf_input_read(mHandles->Stream, size, reinterpret_cast<guint8*>(out.data()))) {
        throw XlsError(mFileName +
                       ": the compound file is damaged (its workbook stream cannot "
                       "be read at offset " +
                       std::to_string(offset) + ")");
    }
    return out;
}

} // namespace vellorin::xls
