#pragma once
// The BIFF record types the reader knows, by number, and their names for messages.

#include <cstdint>
#include <string>

namespace vellorin::xls {

namespace RecordType {
enum : std::uint16_t {
    Formula = 0x0006,
    Eof = 0x000A,
    CalcMode = 0x000D,
    Protect = 0x0012,
    Password = 0x0013,
    ExternSheet = 0x0017,
    Name = 0x0018,
    Window1 = 0x003D,
    DateMode = 0x0022,
    ExternName = 0x0023,
    FilePass = 0x002F,
    Font = 0x0031,
    Continue = 0x003C,
    Window2Old = 0x003E,
    CodePage = 0x0042,
    Pane = 0x0041,
    DefColWidth = 0x0055,
    ColInfo = 0x007D,
    Note = 0x001C,
    Guts = 0x0080,
    WsBool = 0x0081,
    BoundSheet = 0x0085,
    Palette = 0x0092,
    StandardWidth = 0x0099,
    Scl = 0x00A0,
    MulRk = 0x00BD,
    MulBlank = 0x00BE,
    Rstring = 0x00D6,
    MergedCells = 0x00E5,
    Sst = 0x00FC,
    LabelSst = 0x00FD,
    ExtSst = 0x00FF,
    CondFmt = 0x01B0,
    Cf = 0x01B1,
    Dval = 0x01B2,
    HLink = 0x01B8,
    Dv = 0x01BE,
    Dimensions = 0x0200,
    Blank = 0x0201,
    Number = 0x0203,
    Label = 0x0204,
    BoolErr = 0x0205,
    String = 0x0207,
    Row = 0x0208,
    Index = 0x020B,
    Array = 0x0221,
    DefaultRowHeight = 0x0225,
    Window2 = 0x023E,
    Rk = 0x027E,
    Style = 0x0293,
    Format = 0x041E,
    Xf = 0x00E0,
    ShrFmla = 0x04BC,
    Bof = 0x0809,
    SupBook = 0x01AE,
    Bof2 = 0x0009,
    Bof3 = 0x0209,
    Bof4 = 0x0409,
    Obj = 0x005D,
    Txo = 0x01B6,
    MsoDrawing = 0x00EC,
    AutoFilterInfo = 0x009D,
    CondFmt12 = 0x0879,
    Cf12 = 0x087A,
    XfExt = 0x087D,
    SheetExt = 0x0862,
    Chart = 0x1002,
    Pls = 0x004D,
    SxView = 0x00B0,
};
} // namespace RecordType

// "FORMULA (0x0006)", or the number alone for a type the table does not name.
std::string RecordName(std::uint16_t type);

} // namespace vellorin::xls
