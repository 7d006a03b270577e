// Conditional-format blocks: cut out of the worksheet text and recorded with their
// range and conditions.

#include "ElementCutter.h"
#include "TWorksheet.h"
#include "TagReader.h"
#include "TextOps.h"

#include <utility>

namespace vellorin {

namespace {

// Cuts the first <Tag>...</Tag> element out of `text` and returns its content. Without
// the closing tag the content is empty and only the opening tag is cut.
std::string TakeElement(std::string& text, std::string_view open, std::string_view close) {
    const std::size_t at = FindNoCase(text, open);
    if (at == npos) {
        return {};
    }
    const std::size_t contentStart = at + open.size();
    const std::size_t closeAt = FindNoCase(text, close, contentStart);
    if (closeAt == npos) {
        text.erase(at, open.size());
        return {};
    }
    std::string content = text.substr(contentStart, closeAt - contentStart);
    text.erase(at, closeAt + close.size() - at);
    return content;
}

void ReadFormatStyle(std::string_view condition, structCond& record) {
    std::string buffer;
    const std::string_view style = FormatStyle(condition, buffer); // empty sets nothing
    const auto has = [&style](std::string_view fragment) {
        return FindNoCase(style, fragment) != npos;
    };
    record.BorderTop = has("border-top:.");
    record.BorderBottom = has("border-bottom:.");
    record.BorderLeft = has("border-left:.");
    record.BorderRight = has("border-right:.");
    if (has("border:")) {
        record.BorderTop = record.BorderBottom = record.BorderLeft = record.BorderRight = true;
    }
    constexpr std::string_view kBackground = "background:";
    const std::size_t background = FindNoCase(style, kBackground);
    if (background != npos) {
        const std::size_t valueStart = background + kBackground.size();
        const std::size_t semicolon = style.find(';', background);
        const std::string_view value = semicolon == npos
                                           ? style.substr(valueStart)
                                           : style.substr(valueStart, semicolon - valueStart);
        AssignCapped(record.Backcolor, value, structCond::BackcolorCapacity);
    }
    record.Bold = has("font-weight:700");
}

} // namespace

void TWorksheet::DoConFormat(SheetText& text) {
    CutElements(text, "<ConditionalFormatting ", "</ConditionalFormatting>",
                [this](std::string_view block) { AddConFormat(block); });
}

void TWorksheet::AddConFormat(std::string_view block) {
    const std::size_t tagEnd = block.find('>');
    std::string rest(tagEnd == npos ? block : block.substr(tagEnd + 1));
    RemoveFirst(rest, "</ConditionalFormatting>");
    rest = std::string(TrimSpaces(rest));

    structConFormat format;
    if (FindNoCase(rest, "<Range>") != npos) {
        AssignCapped(format.Range, TakeElement(rest, "<Range>", "</Range>"),
                     structConFormat::RangeCapacity);
    }
    ConFormats.push_back(std::move(format));
    const auto blockIndex = static_cast<std::int64_t>(ConFormats.size() - 1);

    constexpr std::string_view kOpen = "<Condition>";
    constexpr std::string_view kClose = "</Condition>";
    CutElements(rest, kOpen, kClose, [&](std::string_view element) {
        structCond record;
        record.ConFormatIndex = blockIndex;
        std::string condition(
            element.substr(kOpen.size(), element.size() - kOpen.size() - kClose.size()));
        if (FindNoCase(condition, "<Qualifier>") != npos) {
            record.Qualifier = QualifierCode(TakeElement(condition, "<Qualifier>", "</Qualifier>"));
        }
        AssignCapped(record.Value1, TakeElement(condition, "<Value1>", "</Value1>"),
                     structCond::ValueCapacity);
        if (FindNoCase(condition, "<Value2>") != npos) {
            AssignCapped(record.Value2, TakeElement(condition, "<Value2>", "</Value2>"),
                         structCond::ValueCapacity);
        }
        if (FindNoCase(condition, "<Format") != npos) {
            ReadFormatStyle(condition, record);
        }
        Conditions.push_back(std::move(record));
    });
}

} // namespace vellorin
