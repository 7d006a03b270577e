#include "WorkbookScan.h"

#include "HugePages.h"
#include "TextOps.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vellorin {

namespace {

constexpr std::string_view kWorksheetOpen = "<Worksheet ";
constexpr std::string_view kWorksheetClose = "</Worksheet>";
constexpr std::string_view kStylesOpen = "<Styles>";
constexpr std::string_view kStylesClose = "</Styles>";

} // namespace

void NormaliseWorkbookTextInPlace(std::string& text) {
    // Line breaks go first, so spaces on both sides of a removed break form one run.
    // A run of spaces is then dropped when the character before it is ">" or the
    // character after it is "<".
    char* data = text.data();
    const std::size_t size = text.size();
    std::size_t write = 0;
    std::size_t read = 0;
    while (read < size) {
#if defined(__SSE2__)
        // Move ahead 16 bytes at a time while none of them is a space or a line break.
        const __m128i space = _mm_set1_epi8(' ');
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        while (read + 16 <= size) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + read));
            const __m128i special =
                _mm_or_si128(_mm_cmpeq_epi8(chunk, space),
                             _mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)));
            const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(special));
            const unsigned plain = bits == 0 ? 16u : static_cast<unsigned>(__builtin_ctz(bits));
            if (write != read) {
                std::memmove(data + write, data + read, plain);
            }
            write += plain;
            read += plain;
            if (plain < 16) {
                break;
            }
        }
        if (read >= size) {
            break;
        }
#endif
        const char c = data[read];
        if (c == '\r' || c == '\n') {
            ++read;
            continue;
        }
        if (c != ' ') {
            data[write++] = c;
            ++read;
            continue;
        }
        // A run of spaces, with any line breaks inside it.
        std::size_t spaces = 0;
        while (read < size && (data[read] == ' ' || data[read] == '\r' || data[read] == '\n')) {
            spaces += data[read] == ' ' ? 1 : 0;
            ++read;
        }
        const bool afterTag = write > 0 && data[write - 1] == '>';
        const bool beforeTag = read < size && data[read] == '<';
        if (!afterTag && !beforeTag) {
            std::memset(data + write, ' ', spaces);
            write += spaces;
        }
    }
    text.resize(write);
}

std::string NormaliseWorkbookText(std::string_view text) {
    std::string result(text);
    NormaliseWorkbookTextInPlace(result);
    return result;
}

std::vector<SheetRange> FindWorksheets(std::string_view text) {
    std::vector<SheetRange> ranges;
    std::size_t from = 0;
    bool closeMissing = false; // once no closing tag follows, none follows later either
    while (true) {
        const std::size_t open = FindNoCase(text, kWorksheetOpen, from);
        if (open == npos) {
            break;
        }
        const std::size_t close =
            closeMissing ? npos : FindNoCase(text, kWorksheetClose, open);
        if (close == npos) {
            // An unclosed element yields only its opening marker; scanning goes on inside it.
            closeMissing = true;
            ranges.push_back({open, open + kWorksheetOpen.size()});
            from = open + kWorksheetOpen.size();
            continue;
        }
        ranges.push_back({open, close + kWorksheetClose.size()});
        from = close + kWorksheetClose.size();
    }
    return ranges;
}

std::string_view FindStyles(std::string_view text) {
    const std::size_t open = FindNoCase(text, kStylesOpen);
    if (open == npos) {
        return {};
    }
    const std::size_t begin = open + kStylesOpen.size();
    const std::size_t close = FindNoCase(text, kStylesClose, begin);
    if (close == npos) {
        return {};
    }
    return text.substr(begin, close - begin);
}

std::string WorksheetDisplayName(std::string_view sheet) {
    const std::size_t tagEnd = sheet.find('>');
    if (tagEnd == npos) {
        return {};
    }
    std::string_view tag = sheet.substr(0, tagEnd + 1);
    const std::size_t nameAt = FindNoCase(tag, "ss:Name");
    if (nameAt != npos) {
        tag = tag.substr(nameAt);
    }
    std::string name(tag);
    RemoveFirst(name, "ss:Name=\"");
    std::string cleaned;
    cleaned.reserve(name.size());
    for (const char c : name) {
        if (c != '"' && c != '>') {
            cleaned.push_back(c);
        }
    }
    return std::string(TrimWhiteSpace(cleaned));
}

WorkbookScan ScanWorkbook(std::string text) {
    WorkbookScan scan;
    NormaliseWorkbookTextInPlace(text);
    scan.RawFileText = std::move(text);
    const std::string_view all = scan.RawFileText;
    for (const SheetRange& range : FindWorksheets(all)) {
        std::string& sheet = scan.Sheets.emplace_back();
        ReserveLarge(sheet, range.End - range.Begin);
        sheet.assign(all.substr(range.Begin, range.End - range.Begin));
        scan.SheetNames.push_back(WorksheetDisplayName(scan.Sheets.back()));
    }
    scan.RawStyles = std::string(FindStyles(all));
    return scan;
}

} // namespace vellorin
