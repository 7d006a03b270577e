// The workbook part: its sheets, the 1904 date system, the external references formulas
// name, and the defined names.

#include "Parts.h"

#include "PartText.h"

#include <span>

namespace vellorin::xlsb {

namespace {

// Views the text's bytes as unsigned bytes without copying, so the span is only valid while the
// text's memory is.
std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// One defined name kept until all records are read; Sheet is -1 for a name scoped to the whole
// workbook, and Rgce and Rgcb are views of the formula tokens and their extra data.
struct NameEntry {
    std::string Name;
    std::int64_t Sheet = -1;
    bool Hidden = false, Function = false;
    std::string_view Rgce, Rgcb;
};

// BrtName (MS-XLSB 2.4.681): flags, shortcut key, sheet, name and formula.
NameEntry ReadName(Fields& in) {
    NameEntry name;
    const std::uint32_t flags = in.U32();
    name.Hidden = (flags & 0x01) != 0;
    // Any of flag bits 1 to 3 marks the name as a function or macro; such names are later skipped
    // rather than written as defined names.
    name.Function = (flags & 0x02) != 0 || (flags & 0x04) != 0 || (flags & 0x08) != 0;
    // One byte, the shortcut key, is skipped.
    in.Skip(1);
    const std::uint32_t sheet = in.U32();
    name.Sheet = sheet == 0xFFFFFFFF ? -1 : static_cast<std::int64_t>(sheet);
    name.Name = in.WideString();
    const std::uint32_t cce = in.U32();
    // Each byte count precedes its block: cce bytes of formula tokens, then cb bytes of extra
    // data.
    name.Rgce = in.Bytes(cce);
    const std::uint32_t cb = in.U32();
    name.Rgcb = in.Bytes(cb);
    return name;
}

} // namespace

Book ReadWorkbook(std::string_view part, const std::string& fileName) {
    Book book;
    // Formulas in this part use the wider BIFF12 token layout, so the shared decoder is told the
    // widths before any name is decoded.
    book.Formulas.Widths = xls::TokenWidths::Biff12;
    RecordStream records(part, fileName + ": the workbook part");
    std::vector<NameEntry> names;
    Record record;
    while (records.Next(record)) {
        Fields in(record.Data, "a record of the workbook part");
        switch (record.Type) {
        case Brt::WbProp: // MS-XLSB 2.4.820 BrtWbProp: bit 0 of the flags is the 1904 system
            book.Date1904 = (in.U32() & 0x01) != 0;
            break;
        case Brt::BundleSh: { // MS-XLSB 2.4.304 BrtBundleSh
            Book::Sheet sheet;
            sheet.State = in.U32();
            in.Skip(4); // the tab id
            sheet.RelationshipId = in.NullableWideString();
            sheet.Name = in.WideString();
            // Sheet names are stored in record order alongside the sheets, so a sheet's position
            // in both lists is the index formulas refer to.
            book.Formulas.SheetNames.push_back(sheet.Name);
            book.Sheets.push_back(std::move(sheet));
            break;
        }
        case Brt::SupSelf: // MS-XLSB 2.4.794 BrtSupSelf, 2.4.793 BrtSupSame
        case Brt::SupSame:
            // Each supporting-book record adds one entry, keeping entry positions equal to the
            // book indexes that the external sheet list refers to.
            book.Formulas.SupBooks.push_back({});
            break;
        case Brt::SupAddin: { // MS-XLSB 2.4.792 BrtSupAddin
            xls::SupBook addin;
            addin.Kind = xls::SupBook::Type::AddIn;
            book.Formulas.SupBooks.push_back(std::move(addin));
            break;
        }
        case Brt::SupBookSrc: { // MS-XLSB 2.4.791 BrtSupBookSrc: another workbook
            xls::SupBook other;
            other.Kind = xls::SupBook::Type::External;
            book.Formulas.SupBooks.push_back(std::move(other));
            break;
        }
        case Brt::PlaceholderName: // MS-XLSB 2.4.729 BrtPlaceholderName: an add-in's name
            // An add-in name belongs to the most recent supporting book; one that comes before any
            // book is dropped.
            if (!book.Formulas.SupBooks.empty()) {
                book.Formulas.SupBooks.back().ExternalNames.push_back(in.WideString());
            }
            break;
        case Brt::ExternSheet: { // MS-XLSB 2.4.444 BrtExternSheet: XTIs of 12 bytes
            const std::uint32_t count = in.U32();
            // Each entry is three 4-byte fields, so count 3 needs 36 bytes; checking up front
            // stops a huge count before the loop runs.
            if (count > in.Left() / 12) {
                throw XlsbError(fileName + ": the workbook's external sheet list runs past its "
                                           "record");
            }
            for (std::uint32_t k = 0; k < count; ++k) {
                xls::ExternSheet xti;
                const std::uint32_t supBook = in.U32();
                const std::int32_t first = in.I32();
                const std::int32_t last = in.I32();
                const auto sheet = [](std::int32_t tab) -> std::uint16_t {
                    // A tab of -2 refers to the workbook itself; any other negative tab, or one
                    // above 0xFFFD, is treated as a deleted sheet.
                    if (tab == -2) {
                        return xls::ExternSheet::WorkbookLevel;
                    }
                    return tab < 0 || tab > 0xFFFD ? xls::ExternSheet::DeletedSheet
                                                   : static_cast<std::uint16_t>(tab);
                };
                // Book indexes above 0xFFFF are clamped to 0xFFFF.
                xti.SupBook = supBook > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(supBook);
                xti.FirstSheet = sheet(first);
                xti.LastSheet = sheet(last);
                book.Formulas.ExternSheets.push_back(xti);
            }
            break;
        }
        case Brt::Name: {
            NameEntry name = ReadName(in);
            // Every name, functions included, is registered before any formula is decoded, so a
            // formula can refer to a name defined after it; scopes outside 0 to 0xFFFF become
            // workbook-wide (-1).
            book.Formulas.Names.push_back({name.Name, name.Sheet < 0 || name.Sheet > 0xFFFF
                                                          ? -1
                                                          : static_cast<int>(name.Sheet)});
            names.push_back(std::move(name));
            break;
        }
        default:
            break;
        }
    }
    if (book.Sheets.empty()) {
        throw XlsbError(fileName + ": the workbook lists no sheet");
    }

    std::string& out = book.Xml;
    out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<workbook "
          "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    if (book.Date1904) {
        out += "<workbookPr date1904=\"1\"/>";
    }
    out += "<sheets>";
    for (std::size_t k = 0; k < book.Sheets.size(); ++k) {
        const Book::Sheet& sheet = book.Sheets[k];
        // sheetId is the sheet's position counted from 1, not the tab id skipped when reading.
        out += "<sheet name=\"" + PartText(sheet.Name) + "\" sheetId=\"" + std::to_string(k + 1) +
               "\"";
        if (sheet.State == 1) {
            out += " state=\"hidden\"";
        } else if (sheet.State == 2) {
            out += " state=\"veryHidden\"";
        }
        out += " r:id=\"" + PartText(sheet.RelationshipId) + "\"/>";
    }
    out += "</sheets>";
    std::string defined;
    // A copy of the formula context is set up for names, so the book's own context keeps its
    // settings.
    xls::FormulaContext context = book.Formulas;
    context.Kind = xls::FormulaKind::Name;
    for (const NameEntry& name : names) {
        // Function names and names without a formula produce no definedName element.
        if (name.Function || name.Rgce.empty()) {
            continue;
        }
        std::string text;
        try {
            // Sheet-scoped names are decoded with their own sheet as the current one, and
            // workbook-wide names with -1.
            context.CurrentSheet = name.Sheet < 0 ? -1 : static_cast<int>(name.Sheet);
            text = xls::DecodeFormula(Bytes(name.Rgce), Bytes(name.Rgcb), 0, 0, context);
        } catch (const xls::XlsError&) {
            // A formula that fails to decode only drops that one name; the rest of the workbook is
            // still written.
            continue;
        }
        defined += "<definedName name=\"" + PartText(name.Name) + "\"";
        if (name.Sheet >= 0) {
            defined += " localSheetId=\"" + std::to_string(name.Sheet) + "\"";
        }
        if (name.Hidden) {
            defined += " hidden=\"1\"";
        }
        defined += ">" + PartText(text) + "</definedName>";
    }
    // The definedNames element is written only when at least one name decoded.
    if (!defined.empty()) {
        out += "<definedNames>" + defined + "</definedNames>";
    }
    out += "</workbook>";
    return book;
}

} // namespace vellorin::xlsb
