// Shared strings and comments: rich strings with their runs.

#include "Parts.h"

#include "PartText.h"
#include "XmlString.h"

namespace vellorin::xlsb {

using xls::AppendXmlString;

namespace {

// A font's elements as a run's properties: the typeface is rFont there.
std::string RunProperties(const std::string& font) {
    // Only the first "<name " is renamed, so "<name val=\"Arial\"/><sz val=\"11\"/>" becomes
    // "<rFont val=\"Arial\"/><sz val=\"11\"/>"; the 6 replaced bytes are exactly "<name ".
    std::string out = font;
    const std::size_t at = out.find("<name ");
    if (at != std::string::npos) {
        out.replace(at, 6, "<rFont ");
    }
    return "<rPr>" + out + "</rPr>";
}

void AppendRun(std::string& out, std::string_view text, const std::string* font) {
    // Zero-length pieces write nothing, so runs that start at the same place leave no empty <r>.
    if (text.empty()) {
        return;
    }
    out += "<r>";
    if (font != nullptr) {
        out += RunProperties(*font);
    }
    out += "<t xml:space=\"preserve\">";
    AppendXmlString(out, text);
    out += "</t></r>";
}

// The byte offsets of each UTF-16 unit's character in the UTF-8 text.
std::size_t ByteOfUnit(std::string_view text, std::size_t unit) {
    std::size_t units = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (units >= unit) {
            return at;
        }
        const auto lead = static_cast<std::uint8_t>(text[at]);
        // The lead byte gives the UTF-8 length, and only 4-byte characters take two UTF-16 units.
        // For "aé😀b", unit 4 maps to byte 7, and unit 3, inside the pair, also gives 7.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        units += length == 4 ? 2 : 1;
        at += length;
    }
    // A unit past the end clamps to the text's length, so substr never starts out of range.
    return text.size();
}

} // namespace

// RichStr (MS-XLSB 2.5.125): flags, the text, its runs (StrRun: first unit, font) and its
// phonetic text and runs, which have no place in the 2003 text and are stepped over.
std::string RichStringXml(Fields& in, const std::vector<std::string>& fonts) {
    const std::uint8_t flags = in.U8();
    const std::string text = in.WideString();
    std::string out;
    // Without bit 0x01 the text has no runs and becomes one plain <t>.
    if ((flags & 0x01) == 0) {
        out = "<t xml:space=\"preserve\">";
        AppendXmlString(out, text);
        out += "</t>";
    } else {
        const std::uint32_t count = in.U32();
        // Each StrRun is two U16 fields, so count is checked against 4 bytes per run before any
        // read.
        if (count > in.Left() / 4) {
            throw XlsbError("a rich string holds " + std::to_string(count) +
                            " runs past its record");
        }
        std::size_t previous = 0;
        const std::string* font = nullptr;
        for (std::uint32_t k = 0; k < count; ++k) {
            const std::size_t first = ByteOfUnit(text, in.U16());
            const std::uint16_t index = in.U16();
            // A run's start closes the previous piece under the previous font. For "Hello" with
            // runs (0,f1),(2,f2), "He" gets f1 and the tail "llo" gets f2. A start at or before
            // the last one only changes the font.
            if (first > previous) {
                AppendRun(out, std::string_view(text).substr(previous, first - previous), font);
                previous = first;
            }
            // A font index outside the list gives a run with no <rPr>.
            font = index < fonts.size() ? &fonts[index] : nullptr;
        }
        AppendRun(out, std::string_view(text).substr(previous), font);
        if (out.empty()) {
            // If every piece was empty, as with empty text, an empty <t> still gives the element
            // content.
            out = "<t></t>";
        }
    }
    if (flags & 0x02) { // phonetic text: a string and its runs of 12 bytes
        in.WideString();
        const std::uint32_t runs = in.U32();
        if (runs > in.Left() / 12) {
            throw XlsbError("a rich string holds " + std::to_string(runs) +
                            " phonetic runs past its record");
        }
        // The check above holds runs*12 within what is left, and the widening keeps the product in
        // size_t.
        in.Skip(std::size_t{runs} * 12);
    }
    return out;
}

std::string SharedStringsXml(std::string_view part, const std::string& fileName,
                             const std::vector<std::string>& fonts) {
    RecordStream records(part, fileName + ": the shared strings");
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst "
                      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    Record record;
    // Only BrtSSTItem records add an <si>, in record order, so a string's position is its shared
    // index.
    while (records.Next(record)) {
        if (record.Type == Brt::SstItem) { // MS-XLSB 2.4.783 BrtSSTItem
            Fields in(record.Data, "a shared string");
            out += "<si>" + RichStringXml(in, fonts) + "</si>";
        }
    }
    return out + "</sst>";
}

std::string CommentsXml(std::string_view part, const std::string& fileName,
                        const std::vector<std::string>& fonts) {
    RecordStream records(part, fileName + ": a comments part");
    std::string authors, list;
    std::size_t authorCount = 0;
    std::string pending; // the <comment> start tag waiting for its text
    Record record;
    while (records.Next(record)) {
        Fields in(record.Data, "a comment record");
        switch (record.Type) {
        case Brt::CommentAuthor: // MS-XLSB 2.4.325 BrtCommentAuthor
            authors += "<author>" + PartText(in.WideString()) + "</author>";
            // authorCount counts only the authors read so far, which is the range authorId is
            // checked against.
            ++authorCount;
            break;
        case Brt::BeginComment: { // MS-XLSB 2.4.27 BrtBeginComment: author, range, guid
            const std::uint32_t author = in.U32();
            const std::string ref = RangeText(in);
            pending = "<comment ref=\"" + ref + "\" authorId=\"" +
                      std::to_string(author < authorCount ? author : 0) + "\">";
            break;
        }
        case Brt::CommentText: // MS-XLSB 2.4.326 BrtCommentText
            // Text with no open comment is dropped. A BrtBeginComment that gets no text is
            // replaced by the next one and never written.
            if (!pending.empty()) {
                list += pending + "<text>" + RichStringXml(in, fonts) + "</text></comment>";
                pending.clear();
            }
            break;
        default:
            break;
        }
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<comments "
           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><authors>" +
           authors + "</authors><commentList>" + list + "</commentList></comments>";
}

} // namespace vellorin::xlsb
