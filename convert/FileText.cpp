#include "FileText.h"

#include "HugePages.h"
#include "TextOps.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace vellorin {

namespace {

std::string ConvertToUtf8(const std::string& bytes, std::size_t skip, const std::string& from) {
    iconv_t cd = iconv_open("UTF-8", from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error("unsupported text encoding \"" + from + "\"");
    }
    std::string out;
    out.resize((bytes.size() - skip) * 2 + 16);
    char* in = const_cast<char*>(bytes.data()) + skip;
    std::size_t inLeft = bytes.size() - skip;
    std::size_t written = 0;
    while (inLeft > 0) {
        char* outPtr = out.data() + written;
        std::size_t outLeft = out.size() - written;
        const std::size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        written = out.size() - outLeft;
        if (result != static_cast<std::size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        const std::size_t offset = bytes.size() - inLeft;
        iconv_close(cd);
        throw std::runtime_error("the text is not valid " + from + " (byte offset " +
                                 std::to_string(offset) + ")");
    }
    iconv_close(cd);
    out.resize(written);
    return out;
}

// The encoding named in an XML declaration written in an 8-bit encoding; empty without one.
std::string DeclaredEncoding(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    if (!StartsWithNoCase(text, "<?xml")) {
        return {};
    }
    const std::size_t end = text.find("?>");
    const std::string_view declaration = text.substr(0, end);
    const std::size_t at = FindNoCase(declaration, "encoding");
    if (at == npos) {
        return {};
    }
    std::size_t i = at + 8;
    while (i < declaration.size() && (declaration[i] == ' ' || declaration[i] == '=')) {
        ++i;
    }
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) {
        return {};
    }
    const char quote = declaration[i];
    const std::size_t close = declaration.find(quote, i + 1);
    if (close == npos) {
        return {};
    }
    return std::string(declaration.substr(i + 1, close - i - 1));
}

} // namespace

std::string WorkbookTextFromBytes(std::string bytes) {
    const auto starts = [&bytes](std::string_view prefix) {
        return bytes.compare(0, prefix.size(), prefix) == 0;
    };
    if (starts("\xFF\xFE")) {
        return ConvertToUtf8(bytes, 2, "UTF-16LE");
    }
    if (starts("\xFE\xFF")) {
        return ConvertToUtf8(bytes, 2, "UTF-16BE");
    }
    if (starts(std::string_view("<\0?\0", 4))) {
        return ConvertToUtf8(bytes, 0, "UTF-16LE");
    }
    if (starts(std::string_view("\0<\0?", 4))) {
        return ConvertToUtf8(bytes, 0, "UTF-16BE");
    }
    const std::string encoding = DeclaredEncoding(bytes);
    if (encoding.empty() || EqualsNoCase(encoding, "UTF-8") || EqualsNoCase(encoding, "UTF8")) {
        return bytes;
    }
    // A declaration readable as 8-bit text cannot be in a 16-bit encoding, whatever it says.
    if (StartsWithNoCase(encoding, "UTF-16") || StartsWithNoCase(encoding, "UCS-2") ||
        StartsWithNoCase(encoding, "UTF-32") || StartsWithNoCase(encoding, "UCS-4")) {
        return bytes;
    }
    return ConvertToUtf8(bytes, 0, encoding);
}

std::string ReadWholeFile(const std::string& path) {
    const auto fail = [&path](const std::string& reason) {
        return std::runtime_error("cannot read \"" + path + "\": " + reason);
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw fail(std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        throw fail(std::strerror(error));
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(fd);
        throw fail("it is a directory");
    }
    std::string bytes;
    try {
        const bool regular = S_ISREG(info.st_mode);
        std::size_t capacity = regular && info.st_size > 0
                                   ? static_cast<std::size_t>(info.st_size) + 1
                                   : std::size_t{1} << 16;
        ReserveLarge(bytes, capacity);
        std::size_t size = 0;
        while (true) {
            if (size == bytes.capacity()) {
                bytes.reserve(bytes.capacity() * 2); // the file grew, or is a stream
            }
            bytes.resize(bytes.capacity());
            const ssize_t got = ::read(fd, bytes.data() + size, bytes.size() - size);
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw fail(std::strerror(errno));
            }
            if (got == 0) {
                break;
            }
            size += static_cast<std::size_t>(got);
        }
        bytes.resize(size);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return bytes;
}

} // namespace vellorin
