#include "Globals.h"

#include "RecordReader.h"
#include "RecordTypes.h"
#include "XlsError.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vellorin::xls {

namespace {

std::string OldVersionMessage(const std::string& fileName, std::string_view version) {
    return fileName + ": this is an " + std::string(version) +
           " workbook, which cannot be read; save it as .xlsx or XML Spreadsheet 2003 and "
           "open that";
}

// The names Excel gives the built-in names by their one-character code.
constexpr std::array<std::string_view, 14> kBuiltInNames = {
    "Consolidate_Area", "Auto_Open",       "Auto_Close",   "Extract",        "Database",
    "Criteria",         "Print_Area",      "Print_Titles", "Recorder",       "Data_Form",
    "Auto_Activate",    "Auto_Deactivate", "Sheet_Title",  "_FilterDatabase"};

std::string DecodeBookPath(std::string_view path) {
    // An encoded path: a leading control character and single-character path pieces.
    std::string out;
    std::size_t at = 0;
    if (!path.empty() && path[0] == '\x01') {
        at = 1;
    }
    for (; at < path.size(); ++at) {
        const char c = path[at];
        if (c == '\x01' && at + 1 < path.size()) {
            out += path[++at];
            out += ":\\";
        } else if (c == '\x02' || c == '\x03') {
            out += '\\';
        } else if (c == '\x04') {
            out += "..\\";
        } else if (static_cast<unsigned char>(c) >= 0x20) {
            out += c;
        }
    }
    return out;
}

void ReadSupBook(const Record& record, FormulaContext& context) {
    SupBook book;
    const std::uint16_t sheets = Read16(record.Data, 0);
    const std::uint16_t marker = Read16(record.Data, 2);
    if (record.Data.size() == 4 && marker == 0x0401) {
        book.Kind = SupBook::Type::ThisWorkbook;
    } else if (record.Data.size() == 4 && marker == 0x3A01) {
        book.Kind = SupBook::Type::AddIn;
    } else {
        StringCursor cursor(record.Data, &record.Continues, 2);
        BiffString path;
        if (cursor.Read(path) && sheets > 0) {
            book.Kind = SupBook::Type::External;
            book.FileName = DecodeBookPath(path.Text);
            for (std::uint16_t k = 0; k < sheets; ++k) {
                BiffString sheet;
                if (!cursor.Read(sheet)) {
                    break;
                }
                book.SheetNames.push_back(std::move(sheet.Text));
            }
        } else {
            book.Kind = SupBook::Type::Other;
        }
    }
    context.SupBooks.push_back(std::move(book));
}

void ReadExternName(const Record& record, FormulaContext& context) {
    if (context.SupBooks.empty()) {
        return;
    }
    StringCursor cursor(record.Data, &record.Continues, 6);
    BiffString name;
    if (cursor.Read(name, true)) {
        context.SupBooks.back().ExternalNames.push_back(std::move(name.Text));
    } else {
        context.SupBooks.back().ExternalNames.emplace_back();
    }
}

void ReadExternSheet(const Record& record, FormulaContext& context) {
    const std::size_t count = Read16(record.Data, 0);
    for (std::size_t k = 0; k < count && 2 + 6 * k + 6 <= record.Data.size(); ++k) {
        ExternSheet xti;
        xti.SupBook = Read16(record.Data, 2 + 6 * k);
        xti.FirstSheet = Read16(record.Data, 4 + 6 * k);
        xti.LastSheet = Read16(record.Data, 6 + 6 * k);
        context.ExternSheets.push_back(xti);
    }
}

NameRecord ReadName(const Record& record) {
    NameRecord name;
    const std::string_view data = record.Data;
    const std::uint16_t flags = Read16(data, 0);
    const std::size_t length = Read8(data, 3);
    const std::size_t formulaSize = Read16(data, 4);
    const std::uint16_t tab = Read16(data, 8);
    name.Hidden = (flags & 1) != 0;
    name.Function = (flags & 2) != 0;
    name.Sheet = tab == 0 ? -1 : static_cast<int>(tab) - 1;
    StringCursor cursor(data, &record.Continues, 14);
    BiffString text;
    cursor.ReadCharacters(text, length);
    if ((flags & 0x20) != 0 && !text.Text.empty() &&
        static_cast<unsigned char>(text.Text[0]) < kBuiltInNames.size()) {
        name.Name = "_xlnm." + std::string(kBuiltInNames[static_cast<unsigned char>(text.Text[0])]);
    } else {
        name.Name = std::move(text.Text);
    }
    const std::size_t at = std::min(cursor.At(), data.size());
    const std::size_t size = std::min(formulaSize, data.size() - at);
    name.Rgce.assign(data.substr(at, size));
    name.Rgcb.assign(data.substr(at + size));
    return name;
}

void ReadSst(const Record& record, std::vector<BiffString>& strings) {
    const std::uint32_t unique = Read32(record.Data, 4);
    // Each string takes at least three bytes: a count larger than that allows is a lie.
    strings.reserve(std::min<std::size_t>(unique, record.Data.size() / 3));
    StringCursor cursor(record.Data, &record.Continues, 8);
    for (std::uint32_t k = 0; k < unique && !cursor.AtEnd(); ++k) {
        BiffString text;
        if (!cursor.Read(text, false, true)) {
            break;
        }
        strings.push_back(std::move(text));
    }
}

// MS-XLS 2.4.28 BoundSheet8
void DecodeBoundSheet(const Record& record, Globals& globals) {
    const std::string_view data = record.Data;
    SheetEntry sheet;
    sheet.Offset = Read32(data, 0);
    sheet.State = Read8(data, 4) & 3;
    sheet.Kind = Read8(data, 5);
    sheet.Name = TextAt(data, record.Continues, 6, true);
    globals.Sheets.push_back(std::move(sheet));
}

// MS-XLS Date1904
void DecodeDateMode(const Record& record, Globals& globals) {
    globals.Date1904 = Read16(record.Data, 0) != 0;
}

// MS-XLS Country: the system's country, else the one Excel's interface was set to
void DecodeCountry(const Record& record, Globals& globals) {
    const std::string_view data = record.Data;
    globals.Country = Read16(data, 2) != 0 ? Read16(data, 2) : Read16(data, 0);
}

// MS-XLS CodePage
void DecodeCodePage(const Record& record, Globals& globals) {
    globals.CodePage = Read16(record.Data, 0);
}

// MS-XLS SST
void DecodeSst(const Record& record, Globals& globals) {
    ReadSst(record, globals.Strings);
}

// MS-XLS Font
void DecodeFont(const Record& record, Globals& globals) {
    const std::string_view data = record.Data;
    FontRecord font;
    font.Height = Read16(data, 0);
    font.Flags = Read16(data, 2);
    font.Colour = Read16(data, 4);
    font.Weight = Read16(data, 6);
    font.Script = Read16(data, 8);
    font.Underline = Read8(data, 10);
    font.Family = Read8(data, 11);
    font.CharSet = Read8(data, 12);
    font.Name = TextAt(data, record.Continues, 14, true);
    globals.Fonts.push_back(std::move(font));
}

// MS-XLS Format
void DecodeFormat(const Record& record, Globals& globals) {
    globals.Formats[Read16(record.Data, 0)] = TextAt(record.Data, record.Continues, 2);
}

// MS-XLS XF
void DecodeXf(const Record& record, Globals& globals) {
    const std::string_view data = record.Data;
    XfRecord xf;
    xf.Font = Read16(data, 0);
    xf.Format = Read16(data, 2);
    xf.Flags = Read16(data, 4);
    for (std::size_t k = 0; k < xf.Rest.size(); ++k) {
        xf.Rest[k] = Read8(data, 6 + k);
    }
    globals.Xfs.push_back(xf);
}

// MS-XLS Style
void DecodeStyle(const Record& record, Globals& globals) {
    const std::string_view data = record.Data;
    StyleRecord style;
    const std::uint16_t xf = Read16(data, 0);
    style.Xf = xf & 0x0FFF;
    style.BuiltIn = (xf & 0x8000) != 0;
    if (style.BuiltIn) {
        style.BuiltInId = Read8(data, 2);
        style.Level = Read8(data, 3);
    } else {
        style.Name = TextAt(data, record.Continues, 2);
    }
    globals.Styles.push_back(std::move(style));
}

// MS-XLS Palette: a count, then the colours, as many as the record holds.
void DecodePalette(const Record& record, Globals& globals) {
    const std::string_view data = record.Data;
    const std::size_t count = Read16(data, 0);
    globals.Palette.clear();
    for (std::size_t k = 0; k < count && 2 + 4 * k + 4 <= data.size(); ++k) {
        globals.Palette.push_back(static_cast<std::uint32_t>(Read8(data, 2 + 4 * k)) << 16 |
                                  static_cast<std::uint32_t>(Read8(data, 3 + 4 * k)) << 8 |
                                  Read8(data, 4 + 4 * k));
    }
}

// MS-XLS SupBook, ExternName and ExternSheet: what formulas refer to outside the sheet.
void DecodeSupBook(const Record& record, Globals& globals) {
    ReadSupBook(record, globals.Formulas);
}
void DecodeExternName(const Record& record, Globals& globals) {
    ReadExternName(record, globals.Formulas);
}
void DecodeExternSheet(const Record& record, Globals& globals) {
    ReadExternSheet(record, globals.Formulas);
}

// MS-XLS Lbl
void DecodeName(const Record& record, Globals& globals) {
    globals.Names.push_back(ReadName(record));
}

// The decoder of each record type of the globals, and the length of the fixed fields it reads
// (a shorter record is stepped over, see RecordFields.h). Records whose place in their list
// counts (a sheet's, a font's, an XF's, a name's, a supporting book's: others refer to them by
// it) have no fixed length: a short one stands, its missing fields read as 0.
struct GlobalsDecoding {
    std::uint16_t Type;
    std::size_t FixedSize;
    void (*Decode)(const Record& record, Globals& globals);
    GlobalsReading Reading; // the least reading that needs it
};

constexpr GlobalsDecoding kGlobalsDecodings[] = {
    {RecordType::BoundSheet, 0, &DecodeBoundSheet, GlobalsReading::Listing},
    {RecordType::DateMode, 2, &DecodeDateMode, GlobalsReading::Listing},
    {RecordType::CodePage, 2, &DecodeCodePage, GlobalsReading::Listing},
    {RecordType::Country, 4, &DecodeCountry, GlobalsReading::Whole},
    {RecordType::Sst, 0, &DecodeSst, GlobalsReading::Whole},
    {RecordType::Font, 0, &DecodeFont, GlobalsReading::Listing},
    {RecordType::Format, 2, &DecodeFormat, GlobalsReading::Listing},
    {RecordType::Xf, 0, &DecodeXf, GlobalsReading::Listing},
    {RecordType::Style, 2, &DecodeStyle, GlobalsReading::Listing},
    {RecordType::Palette, 2, &DecodePalette, GlobalsReading::Listing},
    {RecordType::SupBook, 0, &DecodeSupBook, GlobalsReading::Listing},
    {RecordType::ExternName, 0, &DecodeExternName, GlobalsReading::Listing},
    {RecordType::ExternSheet, 0, &DecodeExternSheet, GlobalsReading::Listing},
    {RecordType::Name, 0, &DecodeName, GlobalsReading::Listing},
};

const GlobalsDecoding* GlobalsDecodingOf(std::uint16_t type) {
    for (const GlobalsDecoding& decoding : kGlobalsDecodings) {
        if (decoding.Type == type) {
            return &decoding;
        }
    }
    return nullptr;
}

// MS-XLS 2.4.21 BOF: the stream starts with the BOF of a BIFF8 workbook's globals, else it is
// of a version that cannot be read.
void ReadWorkbookBof(RecordReader& reader, const std::string& fileName) {
    Record record;
    if (!reader.Next(record)) {
        throw XlsError(fileName + ": the workbook stream is empty");
    }
    if (record.Type == RecordType::Bof2 || record.Type == RecordType::Bof3 ||
        record.Type == RecordType::Bof4) {
        throw XlsError(OldVersionMessage(fileName, "Excel 2.x-4.0 (BIFF2-4)"));
    }
    if (record.Type != RecordType::Bof) {
        throw XlsError(fileName + ": the workbook stream does not start with a BOF record");
    }
    const std::uint16_t version = Read16(record.Data, 0);
    if (version != 0x0600) {
        throw XlsError(OldVersionMessage(fileName, version == 0x0500 ? "Excel 5.0/95 (BIFF5)"
                                                                     : "older Excel"));
    }
}

// What formulas need of the sheets and names read.
void NameSheetsAndNamesForFormulas(Globals& globals) {
    for (const SheetEntry& sheet : globals.Sheets) {
        globals.Formulas.SheetNames.push_back(sheet.Name);
    }
    for (const NameRecord& name : globals.Names) {
        DefinedName defined;
        defined.Name = name.Name.rfind("_xlnm.", 0) == 0 ? name.Name.substr(6) : name.Name;
        defined.Sheet = name.Sheet;
        globals.Formulas.Names.push_back(std::move(defined));
    }
}

} // namespace

Globals ReadGlobals(const CompoundFile& file, const std::string& fileName, GlobalsReading reading) {
    Globals globals;
    if (reading == GlobalsReading::Whole) {
        globals.Application = file.CreatingApplication();
    }
    if (file.OldBookStream()) {
        throw XlsError(OldVersionMessage(fileName, "Excel 5.0/95 (BIFF5)"));
    }
    RecordReader reader(file, 0, fileName);
    ReadWorkbookBof(reader, fileName);
    Record record;
    while (reader.NextJoined(record) && record.Type != RecordType::Eof) {
        if (record.Type == RecordType::FilePass && !file.Decrypted()) {
            // Met when the file was opened, and the stream decrypted then; one met only now
            // stands where no encryption may begin.
            throw XlsError(PasswordMessage(fileName));
        }
        const GlobalsDecoding* decoding = GlobalsDecodingOf(record.Type);
        if (decoding && record.Data.size() >= decoding->FixedSize &&
            (decoding->Reading == GlobalsReading::Listing || reading == GlobalsReading::Whole)) {
            decoding->Decode(record, globals);
        }
    }
    NameSheetsAndNamesForFormulas(globals);
    return globals;
}

} // namespace vellorin::xls
