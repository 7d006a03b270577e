#include "PtgTable.h"

#include <array>

namespace vellorin::xls {
namespace {

struct Entry {
    std::uint8_t Id;
    PtgInfo Info;
};

using K = PtgKind;

// Classified tokens are listed by their reference-class id (0x20-0x3F).
constexpr Entry Tokens[] = {
    {0x01, {"PtgExp", K::Anchor, 4, {}}},        {0x02, {"PtgTbl", K::Anchor, 4, {}}},
    {0x03, {"PtgAdd", K::Binary, 0, "+"}},       {0x04, {"PtgSub", K::Binary, 0, "-"}},
    {0x05, {"PtgMul", K::Binary, 0, "*"}},       {0x06, {"PtgDiv", K::Binary, 0, "/"}},
    {0x07, {"PtgPower", K::Binary, 0, "^"}},     {0x08, {"PtgConcat", K::Binary, 0, "&"}},
    {0x09, {"PtgLt", K::Binary, 0, "<"}},        {0x0A, {"PtgLe", K::Binary, 0, "<="}},
    {0x0B, {"PtgEq", K::Binary, 0, "="}},        {0x0C, {"PtgGe", K::Binary, 0, ">="}},
    {0x0D, {"PtgGt", K::Binary, 0, ">"}},        {0x0E, {"PtgNe", K::Binary, 0, "<>"}},
    {0x0F, {"PtgIsect", K::Binary, 0, " "}},     {0x10, {"PtgUnion", K::Binary, 0, ","}},
    {0x11, {"PtgRange", K::Binary, 0, ":"}},     {0x12, {"PtgUplus", K::Prefix, 0, "+"}},
    {0x13, {"PtgUminus", K::Prefix, 0, "-"}},    {0x14, {"PtgPercent", K::Postfix, 0, "%"}},
    {0x15, {"PtgParen", K::Paren, 0, {}}},       {0x16, {"PtgMissArg", K::MissArg, 0, {}}},
    {0x17, {"PtgStr", K::String, 2, {}}},        {0x18, {"PtgExtended", K::Extended, 1, {}}},
    {0x19, {"PtgAttr", K::Attribute, 3, {}}},    {0x1C, {"PtgErr", K::Error, 1, {}}},
    {0x1D, {"PtgBool", K::Bool, 1, {}}},         {0x1E, {"PtgInt", K::Int, 2, {}}},
    {0x1F, {"PtgNum", K::Number, 8, {}}},        {0x20, {"PtgArray", K::Array, 7, {}}},
    {0x21, {"PtgFunc", K::Func, 2, {}}},         {0x22, {"PtgFuncVar", K::FuncVar, 3, {}}},
    {0x23, {"PtgName", K::Name, 4, {}}},         {0x24, {"PtgRef", K::Ref, 4, {}}},
    {0x25, {"PtgArea", K::Area, 8, {}}},         {0x26, {"PtgMemArea", K::MemArea, 6, {}}},
    {0x27, {"PtgMemErr", K::Mem, 6, {}}},        {0x28, {"PtgMemNoMem", K::Mem, 6, {}}},
    {0x29, {"PtgMemFunc", K::Mem, 2, {}}},       {0x2A, {"PtgRefErr", K::RefErr, 4, {}}},
    {0x2B, {"PtgAreaErr", K::RefErr, 8, {}}},    {0x2C, {"PtgRefN", K::Ref, 4, {}, true}},
    {0x2D, {"PtgAreaN", K::Area, 8, {}, true}},  {0x39, {"PtgNameX", K::NameX, 6, {}}},
    {0x3A, {"PtgRef3d", K::Ref3d, 6, {}}},       {0x3B, {"PtgArea3d", K::Area3d, 10, {}}},
    {0x3C, {"PtgRefErr3d", K::RefErr3d, 6, {}}}, {0x3D, {"PtgAreaErr3d", K::RefErr3d, 10, {}}},
};

constexpr std::array<const PtgInfo*, 0x40> BuildLookup() {
    std::array<const PtgInfo*, 0x40> lookup{};
    for (const Entry& entry : Tokens) {
        lookup[entry.Id] = &entry.Info;
    }
    return lookup;
}

constexpr std::array<const PtgInfo*, 0x40> Lookup = BuildLookup();

} // namespace

const PtgInfo* FindPtg(std::uint8_t id) {
    if (id >= 0x80) {
        return nullptr;
    }
    if (id >= 0x20) {
        id = static_cast<std::uint8_t>((id & 0x1F) | 0x20);
    }
    return Lookup[id];
}

} // namespace vellorin::xls
