#pragma once
// The expression tree of a decoded formula, and its text. Texts live in one pool and children
// in one list, so the tree costs memory linear in the token stream however deep it nests,
// and it is written without recursion.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellorin::xls::formula {

enum class NodeKind : std::uint8_t { Leaf, Binary, Prefix, Postfix, Paren, Call, NamedCall };

struct Piece {
    std::uint32_t Offset = 0, Length = 0;
};

// A node of the expression tree: its texts are pieces of the pool, its children a run of
// the child list.
struct Node {
    NodeKind Kind = NodeKind::Leaf;
    Piece Text;  // the operand, the operator or the function name
    Piece Lead;  // spaces and line breaks before it
    Piece Open;  // before "(" of parentheses
    Piece Close; // before ")" of parentheses and calls
    std::uint32_t FirstChild = 0, ChildCount = 0;
};

struct Frame {
    std::uint32_t Node;
    std::uint32_t Step; // the next child to write
};

// The text of the tree under `root`; `frames` is working room, left empty.
std::string EmitTree(std::string_view pool, const std::vector<Node>& nodes,
                     const std::vector<std::uint32_t>& children, std::vector<Frame>& frames,
                     std::uint32_t root);

} // namespace vellorin::xls::formula
