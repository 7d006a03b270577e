#include "WorkbookScan.h"

#include "TextOps.h"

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
    std::size_t pendingSpaces = 0;
    char lastKept = '\0';
    for (std::size_t read = 0; read < size; ++read) {
        const char c = data[read];
        if (c == '\r' || c == '\n') {
            continue;
        }
        if (c == ' ') {
            ++pendingSpaces;
            continue;
        }
        if (pendingSpaces > 0) {
            if (c != '<' && lastKept != '>') {
                for (std::size_t i = 0; i < pendingSpaces; ++i) {
                    data[write++] = ' ';
                }
            }
            pendingSpaces = 0;
        }
        data[write++] = c;
        lastKept = c;
    }
    if (pendingSpaces > 0 && lastKept != '>') {
        for (std::size_t i = 0; i < pendingSpaces; ++i) {
            data[write++] = ' ';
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
        scan.Sheets.emplace_back(all.substr(range.Begin, range.End - range.Begin));
        scan.SheetNames.push_back(WorksheetDisplayName(scan.Sheets.back()));
    }
    scan.RawStyles = std::string(FindStyles(all));
    return scan;
}

} // namespace vellorin
