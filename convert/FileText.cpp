#include "FileText.h"

#include "FileBytes.h"
#include "TextOps.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <stdexcept>

namespace vellorin {

namespace {

// An open iconv conversion, closed when it goes, whichever way the conversion ends.
class Converter {
public:
    // Throws std::runtime_error when iconv knows no conversion from `from` to UTF-8.
    explicit Converter(const std::string& from) : mHandle(iconv_open("UTF-8", from.c_str())) {
        if (mHandle == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error("unsupported text encoding \"" + from + "\"");
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() { iconv_close(mHandle); }

    std::size_t Convert(char** in, std::size_t* inLeft, char** out, std::size_t* outLeft) {
        return iconv(mHandle, in, inLeft, out, outLeft);
    }

private:
    iconv_t mHandle;
};

std::string ConvertToUtf8(const std::string& bytes, std::size_t skip, const std::string& from) {
    Converter converter(from);
    std::string out;
    out.resize((bytes.size() - skip) * 2 + 16);
    char* in = const_cast<char*>(bytes.data()) + skip;
    std::size_t inLeft = bytes.size() - skip;
    std::size_t written = 0;
    while (inLeft > 0) {
        char* outPtr = out.data() + written;
        std::size_t outLeft = out.size() - written;
        const std::size_t result = converter.Convert(&in, &inLeft, &outPtr, &outLeft);
        written = out.size() - outLeft;
        if (result != static_cast<std::size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        const std::size_t offset = bytes.size() - inLeft;
        throw std::runtime_error("the text is not valid " + from + " (byte offset " +
                                 std::to_string(offset) + ")");
    }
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

namespace {

struct Conversion {
    std::size_t skip = 0;
    std::string from; // empty: the bytes are taken unchanged
};

Conversion ConversionOf(std::string_view bytes) {
    const auto starts = [&bytes](std::string_view prefix) {
        return bytes.substr(0, prefix.size()) == prefix;
    };
    if (starts("\xFF\xFE")) {
        return {2, "UTF-16LE"};
    }
    if (starts("\xFE\xFF")) {
        return {2, "UTF-16BE"};
    }
    if (starts(std::string_view("<\0?\0", 4))) {
        return {0, "UTF-16LE"};
    }
    if (starts(std::string_view("\0<\0?", 4))) {
        return {0, "UTF-16BE"};
    }
    std::string encoding = DeclaredEncoding(bytes);
    if (encoding.empty() || EqualsNoCase(encoding, "UTF-8") || EqualsNoCase(encoding, "UTF8")) {
        return {};
    }
    // A declaration readable as 8-bit text cannot be in a 16-bit encoding, whatever it says.
    if (StartsWithNoCase(encoding, "UTF-16") || StartsWithNoCase(encoding, "UCS-2") ||
        StartsWithNoCase(encoding, "UTF-32") || StartsWithNoCase(encoding, "UCS-4")) {
        return {};
    }
    return {0, std::move(encoding)};
}

} // namespace

bool IsTakenUnchanged(std::string_view bytes) {
    return ConversionOf(bytes).from.empty();
}

std::string WorkbookTextFromBytes(std::string bytes) {
    const Conversion conversion = ConversionOf(bytes);
    if (conversion.from.empty()) {
        return bytes;
    }
    return ConvertToUtf8(bytes, conversion.skip, conversion.from);
}

std::string ReadWholeFile(const std::string& path, std::uint64_t limit, const Progress& progress) {
    // The window must outlive a file cut short while it is read: no mapping.
    return FileBytes::Read(path, limit, false, progress).TakeString();
}

} // namespace vellorin
