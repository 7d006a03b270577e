#pragma once
// The workbook globals of a BIFF8 stream (its first substream, BOF to EOF): the sheets, the
// shared strings, the style tables, the names and external references formulas need.

#include "BiffString.h"
#include "CompoundFile.h"
#include "FormulaDecoder.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vellorin::xls {

struct SheetEntry {
    std::string Name;
    std::uint32_t Offset = 0; // of its BOF in the stream
    std::uint8_t State = 0;   // 0 visible, 1 hidden, 2 very hidden
    std::uint8_t Kind = 0;    // 0 worksheet (or dialog), 1 macro, 2 chart, 6 VB module
    bool Dialog = false;      // a dialog sheet (known once its substream's WSBOOL is read)
};

struct FontRecord {
    std::uint16_t Height = 200; // twips
    std::uint16_t Flags = 0;
    std::uint16_t Colour = 0x7FFF;
    std::uint16_t Weight = 400;
    std::uint16_t Script = 0;
    std::uint8_t Underline = 0;
    std::uint8_t Family = 0;
    std::uint8_t CharSet = 0;
    std::string Name;
};

struct XfRecord {
    std::uint16_t Font = 0;
    std::uint16_t Format = 0;
    std::uint16_t Flags = 0; // locked, hidden, style, parent
    std::array<std::uint8_t, 14> Rest{};
    bool IsStyle() const { return (Flags & 4) != 0; }
    std::uint16_t Parent() const { return Flags >> 4; }
};

struct StyleRecord {
    std::uint16_t Xf = 0;
    bool BuiltIn = false;
    std::uint8_t BuiltInId = 0;
    std::uint8_t Level = 0;
    std::string Name;
};

struct NameRecord {
    std::string Name; // as an .xlsx definedName spells it ("_xlnm.Print_Area")
    int Sheet = -1;
    bool Hidden = false;
    bool Function = false;
    std::string Rgce, Rgcb;
};

struct Globals {
    std::vector<SheetEntry> Sheets;
    bool Date1904 = false;
    std::uint16_t CodePage = 1200;
    // The country of the system that saved the file (its telephone code: 1 the US, 7 Russia),
    // which spelled the built-in number formats; 0 when the file does not say.
    std::uint16_t Country = 0;
    std::vector<BiffString> Strings;
    std::vector<FontRecord> Fonts; // in record order (the 4th font index skip is the caller's)
    std::map<std::uint16_t, std::string> Formats;
    std::vector<XfRecord> Xfs;
    std::vector<StyleRecord> Styles;
    std::vector<std::uint32_t> Palette; // 0xRRGGBB for indexes 8..; empty: the standard one
    std::vector<NameRecord> Names;
    FormulaContext Formulas;
    std::string Application; // the application that saved the file, from its summary
};

// How much of the globals to read: enough to list the sheets (the shared strings and the
// name of the application that saved the file are left out), or the whole.
enum class GlobalsReading { Listing, Whole };

// Reads the globals substream. Throws XlsError (one line naming `fileName`) for a stream that
// is not a BIFF8 workbook: older versions, encrypted workbooks, damaged records.
Globals ReadGlobals(const CompoundFile& file, const std::string& fileName, GlobalsReading reading);

} // namespace vellorin::xls
