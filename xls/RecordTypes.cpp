#include "RecordTypes.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

namespace vellorin::xls {

namespace {

constexpr std::array<std::pair<std::uint16_t, std::string_view>, 73> kNames = {{
    {RecordType::Formula, "FORMULA"},
    {RecordType::Eof, "EOF"},
    {RecordType::CalcMode, "CALCMODE"},
    {RecordType::Protect, "PROTECT"},
    {RecordType::Password, "PASSWORD"},
    {RecordType::Header, "HEADER"},
    {RecordType::Footer, "FOOTER"},
    {RecordType::ExternSheet, "EXTERNSHEET"},
    {RecordType::Name, "NAME"},
    {RecordType::VerticalPageBreaks, "VERTICALPAGEBREAKS"},
    {RecordType::HorizontalPageBreaks, "HORIZONTALPAGEBREAKS"},
    {RecordType::Window1, "WINDOW1"},
    {RecordType::DateMode, "DATEMODE"},
    {RecordType::Country, "COUNTRY"},
    {RecordType::ExternName, "EXTERNNAME"},
    {RecordType::LeftMargin, "LEFTMARGIN"},
    {RecordType::RightMargin, "RIGHTMARGIN"},
    {RecordType::TopMargin, "TOPMARGIN"},
    {RecordType::BottomMargin, "BOTTOMMARGIN"},
    {RecordType::PrintHeaders, "PRINTHEADERS"},
    {RecordType::PrintGridlines, "PRINTGRIDLINES"},
    {RecordType::FilePass, "FILEPASS"},
    {RecordType::Font, "FONT"},
    {RecordType::Continue, "CONTINUE"},
    {RecordType::Window2Old, "WINDOW2"},
    {RecordType::CodePage, "CODEPAGE"},
    {RecordType::Pane, "PANE"},
    {RecordType::DefColWidth, "DEFCOLWIDTH"},
    {RecordType::ColInfo, "COLINFO"},
    {RecordType::Note, "NOTE"},
    {RecordType::Guts, "GUTS"},
    {RecordType::WsBool, "WSBOOL"},
    {RecordType::HCenter, "HCENTER"},
    {RecordType::VCenter, "VCENTER"},
    {RecordType::BoundSheet, "BOUNDSHEET"},
    {RecordType::Palette, "PALETTE"},
    {RecordType::StandardWidth, "STANDARDWIDTH"},
    {RecordType::Scl, "SCL"},
    {RecordType::Setup, "SETUP"},
    {RecordType::MulRk, "MULRK"},
    {RecordType::MulBlank, "MULBLANK"},
    {RecordType::Rstring, "RSTRING"},
    {RecordType::MergedCells, "MERGEDCELLS"},
    {RecordType::Sst, "SST"},
    {RecordType::LabelSst, "LABELSST"},
    {RecordType::ExtSst, "EXTSST"},
    {RecordType::CondFmt, "CONDFMT"},
    {RecordType::Cf, "CF"},
    {RecordType::Dval, "DVAL"},
    {RecordType::HLink, "HLINK"},
    {RecordType::Dv, "DV"},
    {RecordType::Dimensions, "DIMENSIONS"},
    {RecordType::Blank, "BLANK"},
    {RecordType::Number, "NUMBER"},
    {RecordType::Label, "LABEL"},
    {RecordType::BoolErr, "BOOLERR"},
    {RecordType::String, "STRING"},
    {RecordType::Row, "ROW"},
    {RecordType::Index, "INDEX"},
    {RecordType::Array, "ARRAY"},
    {RecordType::DefaultRowHeight, "DEFAULTROWHEIGHT"},
    {RecordType::Window2, "WINDOW2"},
    {RecordType::Rk, "RK"},
    {RecordType::Style, "STYLE"},
    {RecordType::Format, "FORMAT"},
    {RecordType::Xf, "XF"},
    {RecordType::ShrFmla, "SHRFMLA"},
    {RecordType::Bof, "BOF"},
    {RecordType::SupBook, "SUPBOOK"},
    {RecordType::Obj, "OBJ"},
    {RecordType::Txo, "TXO"},
    {RecordType::MsoDrawing, "MSODRAWING"},
    {RecordType::XfExt, "XFEXT"},
}};

} // namespace

std::string RecordName(std::uint16_t type) {
    char number[16];
    std::snprintf(number, sizeof number, "0x%04X", static_cast<unsigned>(type));
    const auto found = std::find_if(kNames.begin(), kNames.end(),
                                    [type](const auto& entry) { return entry.first == type; });
    if (found == kNames.end()) {
        return number;
    }
    return std::string(found->second) + " (" + number + ")";
}

} // namespace vellorin::xls
