// The reference model of the worksheet conversion, one plain step at a time: positions
// count from 1, every search ignores ASCII letter case, and every cut rebuilds the whole
// working text and searches it again from the start. Slow on purpose; the fast engine
// must give the same results.
//
// What the model does with damaged or unusual input (the engine must agree):
//  1. A cut "before the first X" with no X gives empty text; so does a quoted value
//     without its closing quote (an opening quote missing too gives empty text).
//  2. The text after position 0 is the whole text. "<Table " with no ">" anywhere
//     after it is left in place (the text is not cut, which would otherwise repeat the
//     text before the marker); the first "</Table>" is still removed.
//  3. "<Column " with no "/>" after it stops the column scan; the marker and the rest
//     stay in the text.
//  4. A Column element's ss:Index is read like its width: the text after
//     "ss:Index=" and its opening quote, cut before the next double quote, blanks
//     trimmed, the number at its start (so an empty or non-numeric index is 0). It
//     sets the record's Col whatever its value; records whose Col lies outside
//     1..16384 are not stored, and a span stops at 16384. An element without
//     ss:Index follows the last column that the element before it reached, stored or
//     not (after an index of 0 comes 1; once past 16384 later elements stay past it).
//     Cols never holds more than 16384 records: overlapping elements (ss:Index going
//     back) stop adding records once it is full, so a few bytes of text can never
//     grow into unbounded records.
//  5. "<Names>" or "<WorksheetOptions " without its closing tag leaves the text as it
//     is.
//  6. Remove-every-occurrence is one left-to-right pass over non-overlapping matches;
//     what a removal joins is not searched again (" ss:AutoFitHeight=\"0\"").
//  7. "</ConditionalFormatting>" is searched from its start marker; none there stops
//     the block loop and the marker and the rest stay in the text (the row reader
//     then sees them).
//  8. A block whose "<Range>" has no "</Range>" after it gets an empty Range, and
//     only the "<Range>" tag is cut out of its rest.
//  9. "</Condition>" is searched from its "<Condition>"; none there ends the block's
//     conditions (no record for that condition).
// 10. In a condition, "</Qualifier>", "</Value1>" and "</Value2>" are searched from
//     their start tags. Without the end tag the value is empty (Qualifier 0) and only
//     the start tag is cut out of the condition text. Without "<Value1>" Value1 is
//     empty and the text stays as it is.
// 11. The Format style: "/>" is searched from "<Format "; with either missing the
//     style text is empty and sets nothing. A style with "background" but no
//     "background:" leaves Backcolor empty. "font-weight:700" sets Bold on its own.
// 12. A Cell start tag without ">" ends the row's walk; so does a Cell that is not
//     self-closing and has no "</Cell>" after it. The end marker of a walked cell is
//     searched from the start of the remaining row content, not from the cell's own
//     start, so a stray earlier "/>" or "</Cell>" makes the walk meet the same cell
//     again.
// 13. "<Data" without "</Data>" after it: the data part is empty (Data "0", Type
//     "Number") and the attribute part is the element text before "<Data", with the
//     first "<Cell " and then the first "</Cell>" removed.
// 14. Row and column counters saturate at the 64-bit limits instead of overflowing.
// 15. A style ID missing from the styles text gives empty style text; a style text
//     without "</Style>" is empty too. A parent whose ID equals (ignoring case) an ID
//     already being resolved further down the chain is treated as absent.
// 16. A Border whose tag has no ">" after its position fragment gives "N".
// 17. Capacities are in bytes; a cut keeps only whole UTF-8 sequences (well-formed
//     ones: no overlong forms, no surrogates, nothing above U+10FFFF); any other byte
//     counts as a sequence of one byte.
// 18. Where a value is taken a fixed number of characters after a match (a row's
//     ss:Index, a column's ss:Index, ss:Width and ss:Span, a style's ss:Parent and the
//     attributes of its elements), the characters stepped over after the matched name
//     (the "=" and the quote that should stand there) are characters in the sense of
//     17, never parts of one.

#include "ReferenceModel.h"

#include "ReferenceText.h"
#include "ReferenceWorksheet.h"

namespace vellorin::reference {

using namespace text;

std::string Normalise(const std::string& text) {
    std::string t = RemoveAll(text, "\r");
    t = RemoveAll(t, "\n");
    while (Contains(t, " <")) {
        t = ReplaceAll(t, " <", "<");
    }
    while (Contains(t, "> ")) {
        t = ReplaceAll(t, "> ", ">");
    }
    return t;
}

std::string DisplayName(const std::string& sheet) {
    const Int q = Find(sheet, ">");
    std::string t = q > 0 ? Left(sheet, q) : std::string();
    if (const Int n = Find(t, "ss:Name"); n > 0) {
        t = From(t, n);
    }
    t = RemoveFirst(t, "ss:Name=\"");
    t = RemoveAll(t, "\"");
    t = RemoveAll(t, ">");
    return TrimWhiteSpace(t);
}

ScanResult Scan(const std::string& text) {
    ScanResult result;
    result.RawFileText = Normalise(text);

    std::string remainder = result.RawFileText;
    for (;;) {
        const Int p = Find(remainder, "<Worksheet ");
        if (p == 0) {
            break;
        }
        const Int e = Find(remainder, "</Worksheet>", p);
        if (e > 0) {
            result.Sheets.push_back(Mid(remainder, p, e + 12 - p));
            remainder = From(remainder, e + 12);
        } else {
            result.Sheets.push_back(Mid(remainder, p, 11));
            remainder = From(remainder, p + 11);
        }
    }

    if (const Int p = Find(result.RawFileText, "<Styles>"); p > 0) {
        result.RawStyles = CutBefore(From(result.RawFileText, p + 8), "</Styles>");
    }

    for (const auto& sheet : result.Sheets) {
        result.SheetNames.push_back(DisplayName(sheet));
    }
    return result;
}

ConvertResult Convert(const std::string& sheetText, const std::string& stylesText,
                      Sequence sequence) {
    Worksheet sheet;
    sheet.Reset();
    if (sequence == Sequence::SheetThenStyles) {
        sheet.SetSheet(sheetText);
        sheet.SetStyleSheet(stylesText);
    } else {
        sheet.SetStyleSheet(stylesText);
        sheet.SetSheet(sheetText);
        if (sequence == Sequence::SheetTwice) {
            sheet.SetSheet(sheetText);
        }
    }
    ConvertResult result;
    result.Records = sheet.L;
    result.Source = RenderSource(result.Records);
    return result;
}

} // namespace vellorin::reference
