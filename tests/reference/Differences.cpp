/*
 * Compares the engine's worksheet conversion and workbook scan against a reference model, and
 * reports the first difference found as a kind plus a readable detail. CompareWorkbook compares
 * the two scans field by field, then calls CompareWorksheet on each reference sheet with the
 * reference styles. CompareWorksheet runs TWorksheet in the requested call sequence and compares
 * the record lists first, then the generated source, then the streamed source. An exception from
 * the engine is returned as a Difference instead of escaping. Shrink keeps deleting chunks of an
 * input for as long as the same kind of difference remains.
 */
#include "Differences.h"

#include "ReferenceModel.h"
#include "TWorksheet.h"
#include "WorkbookScan.h"

#include <algorithm>
#include <exception>
#include <sstream>
#include <string_view>
#include <vector>

namespace vellorin::reference {
namespace {

// Limits the text to 200 bytes, so long cell data still fits in a readable report line.
std::string Quote(const std::string& text) {
    return "\"" + Escape(text, 200) + "\"";
}

// The Describe overloads give CompareLists a printable form of each record type; the string
// overload covers lists of plain text such as sheets and sheet names.
std::string Describe(const structCell& c) {
    std::ostringstream out;
    out << "{Row " << c.Row << ", Col " << c.Col << ", Type " << Quote(c.Type) << ", MergeAcross "
        << c.MergeAcross << ", Data " << Quote(c.Data) << ", Formula " << Quote(c.Formula)
        << ", Style " << Quote(c.Style) << ", MergeDown " << c.MergeDown << "}";
    return out.str();
}

std::string Describe(const structStyle& s) {
    return "{Name " + Quote(s.Name) + ", Horiz " + Quote(s.Horiz) + ", Vert " + Quote(s.Vert) +
           ", Bold " + Quote(s.Bold) + ", Borders " + Quote(s.Borders) + ", IntColor " +
           Quote(s.IntColor) + ", NumFormat " + Quote(s.NumFormat) + ", NewName " +
           Quote(s.NewName) + "}";
}

std::string Describe(const structColumn& c) {
    std::ostringstream out;
    out << "{Col " << c.Col << ", Width " << c.Width << ", Span " << c.Span << "}";
    return out.str();
}

std::string Describe(const structConFormat& f) {
    return "{Range " + Quote(f.Range) + "}";
}

std::string Describe(const structCond& c) {
    std::ostringstream out;
    out << "{ConFormatIndex " << c.ConFormatIndex << ", Qualifier " << c.Qualifier << ", Value1 "
        << Quote(c.Value1) << ", Value2 " << Quote(c.Value2) << ", Backcolor " << Quote(c.Backcolor)
        << ", Bold " << c.Bold << ", Borders " << c.BorderTop << c.BorderBottom << c.BorderLeft
        << c.BorderRight << "}";
    return out.str();
}

std::string Describe(const std::string& text) {
    return Quote(text);
}

// Compares the lists element by element with ==, and an empty Difference means they are equal. For
// example, an engine list of 3 items whose items all match the first 3 of a 5-item reference
// reports "engine has 3 items, reference 5" together with reference item 3.
template <typename T>
Difference CompareLists(const std::string& kind, const std::vector<T>& engine,
                        const std::vector<T>& reference) {
    const std::size_t common = std::min(engine.size(), reference.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (!(engine[i] == reference[i])) {
            return {kind, "item " + std::to_string(i) + "\n  engine:    " + Describe(engine[i]) +
                              "\n  reference: " + Describe(reference[i])};
        }
    }
    if (engine.size() != reference.size()) {
        std::string detail = "engine has " + std::to_string(engine.size()) + " items, reference " +
                             std::to_string(reference.size());
        // Index common is the first element that only the longer list has.
        if (engine.size() > common) {
            detail += "\n  first extra in engine: " + Describe(engine[common]);
        } else {
            detail += "\n  first extra in reference: " + Describe(reference[common]);
        }
        return {kind, detail};
    }
    return {};
}

// A final piece without a newline is marked, so a missing line end shows up as a differing line.
// For example, "a\nb" gives {"a", "b (no line end)"}, "a\n" gives {"a"}, and empty text gives no
// lines.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + " (no line end)");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

Difference CompareSource(const std::string& engine, const std::string& reference) {
    if (engine == reference) {
        return {};
    }
    const auto e = SplitLines(engine);
    const auto r = SplitLines(reference);
    std::size_t i = 0;
    // i ends at the first unequal line. When one list is a prefix of the other, i points past the
    // shorter one, which then prints "(no such line)".
    while (i < e.size() && i < r.size() && e[i] == r[i]) {
        ++i;
    }
    const auto line = [](const std::vector<std::string>& lines, std::size_t k) {
        return k < lines.size() ? Quote(lines[k]) : std::string("(no such line)");
    };
    // Line numbers in the detail count from 1.
    return {"sheet.Source", "line " + std::to_string(i + 1) + "\n  engine:    " + line(e, i) +
                                "\n  reference: " + line(r, i)};
}

Difference CompareText(const std::string& kind, const std::string& engine,
                       const std::string& reference) {
    if (engine == reference) {
        return {};
    }
    std::size_t i = 0;
    while (i < engine.size() && i < reference.size() && engine[i] == reference[i]) {
        ++i;
    }
    // The window starts up to 30 bytes before the first difference and shows 80 bytes. A
    // difference at byte 100 shows bytes 70 to 149 of each text; a difference at byte 12 starts
    // the window at 0.
    const std::size_t from = i > 30 ? i - 30 : 0;
    return {kind, "first difference at byte " + std::to_string(i) + " (lengths " +
                      std::to_string(engine.size()) + " and " + std::to_string(reference.size()) +
                      ")\n  engine:    ..." + Quote(engine.substr(from, 80)) +
                      "\n  reference: ..." + Quote(reference.substr(from, 80))};
}

struct EngineResult {
    Lists Records;
    std::string Source;
    // This is checked against the reference's whole Source, so the pieces must join to exactly
    // that text.
    std::string StreamedSource; // WriteSourceCode's pieces joined
};

EngineResult RunEngine(const std::string& sheet, const std::string& styles, Sequence sequence) {
    TWorksheet worksheet;
    // SheetThenStyles uses the two setters. Every other sequence goes through Convert, and
    // SheetTwice sets the same sheet again after it.
    if (sequence == Sequence::SheetThenStyles) {
        worksheet.SetSheet(sheet);
        worksheet.SetStyleSheet(styles);
    } else {
        worksheet.Convert(sheet, styles);
        if (sequence == Sequence::SheetTwice) {
            worksheet.SetSheet(sheet);
        }
    }
    EngineResult result;
    result.Records.Cells = worksheet.CellRecords();
    result.Records.Styles = worksheet.StyleRecords();
    result.Records.Cols = worksheet.ColumnRecords();
    result.Records.ConFormats = worksheet.ConFormatRecords();
    result.Records.Conditions = worksheet.Conditions;
    result.Source = worksheet.SourceCode();
    // The callback appends each piece in the order WriteSourceCode produces it.
    worksheet.WriteSourceCode([&](std::string_view piece) { result.StreamedSource += piece; });
    return result;
}

} // namespace

// Maps newline, carriage return and tab to their escapes and doubles the backslash. Any other byte
// below 0x20 or from 0x7F up becomes \x and two hex digits, so byte 0xC3 prints as \xC3. At most
// limit bytes are shown, and then "...(N bytes)" gives the full length.
std::string Escape(const std::string& text, std::size_t limit) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c >= 0x7F) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > limit) {
        out += "...(" + std::to_string(text.size()) + " bytes)";
    }
    return out;
}

Difference CompareWorksheet(const std::string& sheet, const std::string& styles,
                            Sequence sequence) {
    // Only the engine run is inside the try, so the reference result is always computed first.
    const ConvertResult reference = Convert(sheet, styles, sequence);
    EngineResult engine;
    try {
        engine = RunEngine(sheet, styles, sequence);
    } catch (const std::exception& error) {
        return {"sheet.EngineError", std::string("the engine threw: ") + error.what()};
    }
    const auto& e = engine.Records;
    const auto& r = reference.Records;
    // The order of the list decides which difference is reported: columns, cells, conditional
    // formats, conditions and styles come before either source check, and the first non-empty
    // result wins.
    for (Difference d :
         {CompareLists("sheet.Cols", e.Cols, r.Cols), CompareLists("sheet.Cells", e.Cells, r.Cells),
          CompareLists("sheet.ConFormats", e.ConFormats, r.ConFormats),
          CompareLists("sheet.Conditions", e.Conditions, r.Conditions),
          CompareLists("sheet.Styles", e.Styles, r.Styles),
          CompareSource(engine.Source, reference.Source),
          CompareText("sheet.StreamedSource", engine.StreamedSource, reference.Source)}) {
        if (!d.None()) {
            return d;
        }
    }
    return {};
}

Difference CompareWorkbook(const std::string& text, Sequence sequence) {
    // The scan checks come before any worksheet check, so a worksheet difference is reported only
    // when both scans agree.
    const ScanResult reference = Scan(text);
    WorkbookScan engine;
    try {
        engine = ScanWorkbook(text);
    } catch (const std::exception& error) {
        return {"scan.EngineError", std::string("the engine threw: ") + error.what()};
    }
    for (Difference d : {CompareText("scan.RawFileText", engine.RawFileText, reference.RawFileText),
                         CompareLists("scan.Sheets", engine.Sheets, reference.Sheets),
                         CompareLists("scan.SheetNames", engine.SheetNames, reference.SheetNames),
                         CompareText("scan.RawStyles", engine.RawStyles, reference.RawStyles)}) {
        if (!d.None()) {
            return d;
        }
    }
    for (std::size_t i = 0; i < reference.Sheets.size(); ++i) {
        Difference d = CompareWorksheet(reference.Sheets[i], reference.RawStyles, sequence);
        if (!d.None()) {
            // Only the detail gets the worksheet index; the kind stays the same, so Shrink can
            // keep matching it.
            d.Detail = "worksheet " + std::to_string(i) + ", " + d.Detail;
            return d;
        }
    }
    return {};
}

// Returns the smallest text found whose first difference still has the given kind. The input
// itself is never checked, and once the budget is spent every candidate is rejected.
std::string Shrink(const std::string& text, const std::string& kind, int budget,
                   Sequence sequence) {
    std::string best = text;
    const auto stillDiffers = [&](const std::string& candidate) {
        // budget is captured by reference, so each comparison uses up one call, and this also ends
        // the loops below.
        if (budget-- <= 0) {
            return false;
        }
        return CompareWorkbook(candidate, sequence).Kind == kind;
    };
    // chunk is at least 1, so empty or one-byte text still ends: a pass with chunk 1 that removes
    // nothing breaks the loop.
    std::size_t chunk = std::max<std::size_t>(best.size() / 2, 1);
    while (budget > 0) {
        bool removed = false;
        // After a removal, start stays where it is, because the next chunk has slid into place.
        // For 10 bytes, chunk 5 tries bytes 0–4 and then 5–9.
        for (std::size_t start = 0; start < best.size() && budget > 0;) {
            std::string candidate =
                best.substr(0, start) + best.substr(std::min(best.size(), start + chunk));
            if (stillDiffers(candidate)) {
                best = std::move(candidate);
                removed = true;
            } else {
                start += chunk;
            }
        }
        // A pass that removed something is repeated at the same chunk size; only a pass with no
        // removal halves it.
        if (!removed) {
            if (chunk == 1) {
                break;
            }
            chunk /= 2;
        }
    }
    return best;
}

} // namespace vellorin::reference
