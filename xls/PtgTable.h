#pragma once
// The tokens (Ptgs) of a BIFF8 parsed expression: what each one is and how many bytes follow
// its id. Tokens 0x20 to 0x7F come in three classes (reference, value, array) that differ
// only in bits 5-6 of the id; they share one entry.

#include <cstdint>
#include <string_view>

namespace vellorin::xls {

enum class PtgKind : std::uint8_t {
    Anchor,    // PtgExp, PtgTbl: the formula lives at another cell
    Binary,    // an operator between two operands
    Prefix,    // unary + and -
    Postfix,   // %
    Paren,     // parentheses the author wrote
    MissArg,   // an omitted argument
    String,    // PtgStr: 1-byte length, 1-byte flags, characters
    Extended,  // 0x18: the PtgElf and PtgList family, which worksheets saved by Excel do not use
    Attribute, // PtgAttr: flags byte and 2 data bytes (Choose adds its jump table)
    Error,     // PtgErr
    Bool,      // PtgBool
    Int,       // PtgInt
    Number,    // PtgNum
    Array,     // PtgArray: its constants are in rgcb
    Func,      // PtgFunc: fixed argument count from the function table
    FuncVar,   // PtgFuncVar: argument count in the token
    Name,      // PtgName
    Ref,       // PtgRef, PtgRefN (Relative)
    Area,      // PtgArea, PtgAreaN (Relative)
    RefErr,    // PtgRefErr, PtgAreaErr
    MemArea,   // PtgMemArea: its rectangles are in rgcb; the expression follows
    Mem,       // PtgMemErr, PtgMemNoMem, PtgMemFunc: the expression follows
    NameX,     // PtgNameX
    Ref3d,     // PtgRef3d
    Area3d,    // PtgArea3d
    RefErr3d,  // PtgRefErr3d, PtgAreaErr3d
};

struct PtgInfo {
    std::string_view Name; // for messages: "PtgRef"
    PtgKind Kind;
    std::uint8_t Size;     // bytes after the id that every token of this type has
    std::string_view Text; // an operator's text
    bool Relative = false; // PtgRefN, PtgAreaN: offsets from the formula's cell
};

// The entry for token id `id`, or nullptr for an id BIFF8 does not define.
const PtgInfo* FindPtg(std::uint8_t id);

} // namespace vellorin::xls
