#include "WorkbookScan.h"

#include "HugePages.h"
#include "Simd.h"
#include "TagReader.h"
#include "TextOps.h"

#include <cstring>
#include <functional>

namespace vellorin {

namespace {

constexpr std::string_view kWorksheetOpen = "<Worksheet ";
constexpr std::string_view kWorksheetClose = "</Worksheet>";
constexpr std::string_view kStylesOpen = "<Styles>";
constexpr std::string_view kStylesClose = "</Styles>";

} // namespace

namespace {

#if VELLORIN_X86 && defined(__SSE2__)
// True when the 16 bytes at `at` normalise to themselves: no line break among them, and
// every space stands alone between two bytes that are neither blanks nor, before it, ">"
// or, after it, "<". Reads the byte before and the byte after the 16.
bool KeepsWhole(const char* at) {
    const auto load = [](const char* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    const auto is = [](__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
    const auto blank = [&is](__m128i bytes) {
        return _mm_or_si128(is(bytes, ' '), _mm_or_si128(is(bytes, '\r'), is(bytes, '\n')));
    };
    const __m128i chunk = load(at);
    const __m128i before = load(at - 1);
    const __m128i after = load(at + 1);
    const __m128i lineBreak = _mm_or_si128(is(chunk, '\r'), is(chunk, '\n'));
    const __m128i changed =
        _mm_and_si128(is(chunk, ' '), _mm_or_si128(_mm_or_si128(blank(before), is(before, '>')),
                                                   _mm_or_si128(blank(after), is(after, '<'))));
    return _mm_movemask_epi8(_mm_or_si128(lineBreak, changed)) == 0;
}
#endif

// Writes the normalised form of src[0, size) to dst and returns its length. dst may be src
// itself: the writing never passes the reading. `consumed(n)` is told now and then that
// the bytes before src + n are read for good.
// With `separate`, dst and src do not overlap and dst has room for `size` bytes.
template <bool separate, typename Consumed>
std::size_t NormaliseInto(const char* src, std::size_t size, char* dst, Consumed&& consumed) {
    // Line breaks go first, so spaces on both sides of a removed break form one run.
    // A run of spaces is then dropped when the character before it is ">" or the
    // character after it is "<".
    constexpr std::size_t kReportEvery = std::size_t{1} << 20;
    std::size_t nextReport = kReportEvery;
    std::size_t write = 0;
    std::size_t read = 0;
    [[maybe_unused]] const bool sse2 = simd::Sse2();
    while (read < size) {
        if (read >= nextReport) {
            consumed(read);
            nextReport = read + kReportEvery;
        }
#if VELLORIN_X86 && defined(__SSE2__)
        // Move ahead 16 bytes at a time while none of them is a space or a line break.
        const __m128i space = _mm_set1_epi8(' ');
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        while (sse2 && read + 16 <= size) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + read));
            const __m128i special =
                _mm_or_si128(_mm_cmpeq_epi8(chunk, space),
                             _mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)));
            const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(special));
            if (bits == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + write), chunk);
                write += 16;
                read += 16;
                continue;
            }
            if (separate && read > 0 && read + 17 <= size && KeepsWhole(src + read)) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + write), chunk);
                write += 16;
                read += 16;
                continue;
            }
            const auto plain = static_cast<unsigned>(__builtin_ctz(bits));
            if (dst + write != src + read) {
                if (separate) {
                    // Writing the whole chunk is cheaper than a call for its first bytes;
                    // the bytes after them are written over as the work goes on.
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + write), chunk);
                } else {
                    std::memmove(dst + write, src + read, plain);
                }
            }
            write += plain;
            read += plain;
            break;
        }
        if (read >= size) {
            break;
        }
#endif
        const char c = src[read];
        if (c != ' ' && c != '\r' && c != '\n') {
            dst[write++] = c;
            ++read;
            continue;
        }
        // A run of spaces and line breaks. The breaks go and the spaces form one run, as
        // if the breaks had been removed first; nothing is written before the run ends, so
        // the byte before it is still the last one written.
        std::size_t spaces = 0;
        while (read < size && (src[read] == ' ' || src[read] == '\r' || src[read] == '\n')) {
            spaces += src[read] == ' ' ? 1 : 0;
            ++read;
        }
        const bool afterTag = write > 0 && dst[write - 1] == '>';
        const bool beforeTag = read < size && src[read] == '<';
        if (!afterTag && !beforeTag) {
            std::memset(dst + write, ' ', spaces);
            write += spaces;
        }
    }
    return write;
}

} // namespace

void NormaliseWorkbookTextInPlace(std::string& text,
                                  const std::function<void(std::size_t)>& consumed) {
    const std::size_t size = text.size();
    text.resize(NormaliseInto<false>(text.data(), size, text.data(), [&consumed](std::size_t n) {
        if (consumed) {
            consumed(n);
        }
    }));
    if (consumed) {
        consumed(size);
    }
}

std::string NormaliseWorkbookText(std::string_view text,
                                  const std::function<void(std::size_t)>& consumed) {
    // The text goes in slices of about a megabyte, each cut between two bytes that are not
    // blanks: no run of blanks spans a cut, so the slices normalise on their own to the
    // same result. The string grows with each slice, so only memory that is written is
    // touched (a string must be filled when it grows; a slice's worth is still in cache).
    constexpr std::size_t kSlice = std::size_t{1} << 20;
    const auto blank = [](char c) { return c == ' ' || c == '\r' || c == '\n'; };
    std::string result;
    ReserveLarge(result, text.size());
    std::size_t read = 0;
    std::size_t write = 0;
    while (read < text.size()) {
        std::size_t end = std::min(text.size(), read + kSlice);
        while (end < text.size() && (blank(text[end - 1]) || blank(text[end]))) {
            ++end;
        }
        result.resize(write + (end - read));
        write += NormaliseInto<true>(text.data() + read, end - read, result.data() + write,
                                     [](std::size_t) {});
        result.resize(write);
        read = end;
        if (consumed) {
            consumed(read);
        }
    }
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
        const std::size_t close = closeMissing ? npos : FindNoCase(text, kWorksheetClose, open);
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

// The name as stored: from ss:Name to the end of the start tag, without the quotes and
// the ">", so the attributes written after the name stay in it.
std::string WorksheetDisplayName(std::string_view sheet) {
    std::string_view tag = TagAt(sheet, 0);
    if (!tag.ends_with('>')) {
        return {}; // an unclosed start tag names nothing
    }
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

namespace {

// The share of a scan's time spent normalising, the rest going to copying the worksheets
// out: on a generated workbook of 200 MB the normalising takes 70 to 85 per cent of it
// (125 to 210 ms, the copying 30 to 55 ms).
constexpr double kNormalisingShare = 0.7;

} // namespace

WorkbookScan ScanWorkbook(std::string text, const Progress& progress) {
    WorkbookScan scan;
    NormaliseWorkbookTextInPlace(
        text, ProgressOfBytes(StepOf(progress, 0, kNormalisingShare), text.size()));
    scan.RawFileText = std::move(text);
    const std::string_view all = scan.RawFileText;
    const std::vector<SheetRange> ranges = FindWorksheets(all);
    const std::string_view styles = FindStyles(all);
    std::size_t total = 0;
    for (const SheetRange& range : ranges) {
        total += range.End - range.Begin;
    }
    const std::function<void(std::size_t)> copied =
        ProgressOfBytes(StepOf(progress, kNormalisingShare, 1), total);
    std::size_t done = 0;
    for (const SheetRange& range : ranges) {
        std::string& sheet = scan.Sheets.emplace_back();
        ReserveLarge(sheet, range.End - range.Begin);
        const std::string_view from = all.substr(range.Begin, range.End - range.Begin);
        AppendInSlices(sheet, from, [&copied, done](std::size_t n) {
            if (copied) {
                copied(done + n);
            }
        });
        done += from.size();
        scan.SheetNames.push_back(WorksheetDisplayName(sheet));
    }
    scan.RawStyles = std::string(styles);
    if (progress) {
        progress(1);
    }
    return scan;
}

} // namespace vellorin
