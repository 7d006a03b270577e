/*
 * Turns the token array of a BIFF8 or BIFF12 formula into formula text. Tokens are in postfix
 * order: Decoder reads them one by one and pushes a Node for each operand. Operators, calls and
 * parentheses pop their operands into a shared child list and push themselves. The one node left
 * at the end is the root that EmitTree writes out. Whitespace attributes wait in pending strings
 * until the next node takes them. Each thread's buffers are reused from one formula to the next
 * and trimmed after a large one. CellFormulaKey builds a byte key that two formulas share when
 * they are the same relative to their own cells, and FindFormulaAnchor reads the row and column a
 * shared-formula or table pointer token holds.
 */
#include "FormulaDecoder.h"

#include "BiffNames.h"
#include "FormulaText.h"
#include "FormulaTree.h"
#include "FunctionTable.h"
#include "PtgTable.h"
#include "TextOps.h"

#include <cstdio>
#include <cstring>

namespace vellorin::xls {
namespace {

using namespace formula;

// Every kind of damage ends here as an XlsError, so a caller catching XlsError, such as the
// conditional-format reader, drops just that formula.
[[noreturn]] void Fail(const std::string& what) {
    throw XlsError("damaged formula: " + what);
}

// Little-endian fields of a byte span; every read is checked against its end.
class ByteReader {
public:
    // `where` only names the span in error messages, and the pointer is kept, so it must outlive
    // the reader.
    ByteReader(std::span<const std::uint8_t> bytes, const char* where)
        : mBytes(bytes), mWhere(where) {}

    std::size_t Position() const { return mPos; }
    bool AtEnd() const { return mPos >= mBytes.size(); }
    // Written as a subtraction so that a huge count, such as a product of array dimensions, cannot
    // overflow. It relies on mPos never passing the end.
    bool Has(std::size_t count) const { return count <= mBytes.size() - mPos; }

    void Need(std::size_t count, std::string_view what) const {
        if (!Has(count)) {
            Fail(std::string(what) + " at byte " + std::to_string(mPos) + " runs past the end of " +
                 mWhere);
        }
    }
    // The reads do not check bounds themselves, so every caller calls Need or Has first.
    std::uint8_t U8() { return mBytes[mPos++]; }
    std::uint16_t U16() {
        // Little-endian, so the bytes 0x34 0x12 give 0x1234.
        std::uint16_t value = static_cast<std::uint16_t>(mBytes[mPos] | mBytes[mPos + 1] << 8);
        mPos += 2;
        return value;
    }
    std::uint32_t U32() {
        // The low half is read into its own variable first because the order in which two U16
        // calls inside one expression run is not fixed.
        const std::uint32_t low = U16();
        return low | static_cast<std::uint32_t>(U16()) << 16;
    }
    double F64() {
        std::uint64_t bits = 0;
        // Builds from the last byte down, so byte 0 ends up least significant.
        for (int i = 7; i >= 0; --i) {
            bits = bits << 8 | mBytes[mPos + static_cast<std::size_t>(i)];
        }
        mPos += 8;
        double value;
        // Copies the bits into a double without breaking aliasing rules.
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    void Skip(std::size_t count) { mPos += count; }

private:
    std::span<const std::uint8_t> mBytes;
    const char* mWhere;
    std::size_t mPos = 0;
};

// `count` characters of a BIFF8 string body: one byte each (the low byte of UTF-16) when the
// high-byte flag is clear, UTF-16LE otherwise; as UTF-8, quotes doubled as a formula writes
// them. A surrogate without its partner becomes U+FFFD.
void AppendCharacters(std::string& out, ByteReader& in, std::size_t count, bool highByte,
                      std::string_view what) {
    // One check covers the whole body, so the loops below can read without checks.
    in.Need(highByte ? count * 2 : count, what);
    auto put = [&](std::uint32_t cp) {
        AppendUtf8(out, cp);
        // A quote inside a string constant is written twice, so a"b becomes "a""b" once the caller
        // adds the outer quotes.
        if (cp == '"') {
            out += '"';
        }
    };
    if (!highByte) {
        for (std::size_t i = 0; i < count; ++i) {
            put(in.U8());
        }
        return;
    }
    // Holds a high surrogate while it waits for the low one after it, or 0 when none is waiting.
    std::uint32_t high = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t unit = in.U16();
        bool isHigh = unit >= 0xD800 && unit < 0xDC00;
        bool isLow = unit >= 0xDC00 && unit < 0xE000;
        if (high != 0) {
            if (isLow) {
                // For example, 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                put(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
                high = 0;
                continue;
            }
            // The waiting high surrogate becomes U+FFFD, and the current unit then goes through
            // the normal path below.
            put(0xFFFD);
            high = 0;
        }
        if (isHigh) {
            high = unit;
        } else {
            // A low surrogate with no high one before it becomes U+FFFD.
            put(isLow ? 0xFFFD : unit);
        }
    }
    // A high surrogate at the very end never got its partner.
    if (high != 0) {
        put(0xFFFD);
    }
}

// The buffers of one decoding, kept by each thread from one formula to the next so that a
// worksheet of small formulas does not allocate them again for every cell.
struct Scratch {
    // Every text piece of the formula is in this one string, and nodes refer to it by offset and
    // length.
    std::string Pool;
    std::vector<Node> Nodes;
    std::vector<std::uint32_t> Children;
    std::vector<std::uint32_t> Stack;
    std::vector<Frame> Frames;
    std::vector<std::uint32_t> ExternalNumbers;
    std::string Lead, Open, Close;

    void Clear() {
        Pool.clear();
        Nodes.clear();
        Children.clear();
        Stack.clear();
        Frames.clear();
        ExternalNumbers.clear();
        Lead.clear();
        Open.clear();
        Close.clear();
    }
    // Buffers a huge formula grew are given back rather than kept for the next one.
    void Trim() {
        // Up to 64K entries per vector, or 256K characters of pool, are kept between formulas.
        constexpr std::size_t keep = 1 << 16;
        if (Pool.capacity() > keep * 4 || Nodes.capacity() > keep || Children.capacity() > keep ||
            Stack.capacity() > keep || Frames.capacity() > keep ||
            ExternalNumbers.capacity() > keep) {
            *this = Scratch{};
        }
    }
};

// Declared ahead because Decoder::Step uses it, and it is defined after the class.
std::size_t TokenSize(const PtgInfo& info, TokenWidths widths);

class Decoder {
public:
    // mExtra reads the bytes after the tokens, where array constants and PtgMemArea rectangles
    // are. The grid is 1048576 by 16384 for BIFF12 and RowCount by ColumnCount otherwise. The
    // buffers are references into the thread's Scratch, cleared so nothing from the last formula
    // is left.
    Decoder(std::span<const std::uint8_t> rgce, std::span<const std::uint8_t> rgcb,
            std::uint32_t row, std::uint32_t col, const FormulaContext& context, Scratch& scratch)
        : mIn(rgce, "the formula"), mExtra(rgcb, "the formula's extra bytes"), mSize(rgce.size()),
          mRow(row), mCol(col), mContext(context), mWide(context.Widths == TokenWidths::Biff12),
          mRows(mWide ? 1048576u : RowCount), mColumns(mWide ? 16384u : ColumnCount),
          mPool(scratch.Pool), mNodes(scratch.Nodes), mChildren(scratch.Children),
          mStack(scratch.Stack), mFrames(scratch.Frames), mExternalNumbers(scratch.ExternalNumbers),
          mPendingLead(scratch.Lead), mPendingOpen(scratch.Open), mPendingClose(scratch.Close) {
        scratch.Clear();
    }

    std::string Run() {
        if (mIn.AtEnd()) {
            Fail("the formula is empty");
        }
        // Most tokens take three bytes or more.
        mNodes.reserve(mSize / 3 + 1);
        mStack.reserve(16);
        while (!mIn.AtEnd()) {
            Step();
        }
        // A well-formed postfix formula leaves exactly one operand. Zero or several means the
        // tokens do not form one expression.
        if (mStack.size() != 1) {
            Fail(std::to_string(mStack.size()) + " expressions where one should be");
        }
        // The top of the stack is the root node of the tree.
        return EmitTree(mPool, mNodes, mChildren, mFrames, mStack.back());
    }

private:
    void Step() {
        std::size_t at = mIn.Position();
        std::uint8_t id = mIn.U8();
        const PtgInfo* info = FindPtg(id);
        if (info == nullptr) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", id);
            Fail(std::string("unknown token ") + hex + " at byte " + std::to_string(at));
        }
        // Kept for the error messages of WithOperands and of the calls.
        mAt = at;
        mInfo = info;
        mTokenSize = TokenSize(*info, mContext.Widths);
        // Checks the token's fixed bytes after its id in one go. Variable parts, such as a
        // string's characters or a jump table, are checked where they are read.
        mIn.Need(mTokenSize, info->Name);
        switch (info->Kind) {
        case PtgKind::Anchor:
            // An anchor token is only valid as a whole formula, and it is read by
            // FindFormulaAnchor, not here.
            Fail(std::string(info->Name) + " inside a formula at byte " + std::to_string(at));
        case PtgKind::Binary:
            Operator(NodeKind::Binary, 2);
            break;
        case PtgKind::Prefix:
            Operator(NodeKind::Prefix, 1);
            break;
        case PtgKind::Postfix:
            Operator(NodeKind::Postfix, 1);
            break;
        case PtgKind::Paren:
            Parentheses();
            break;
        case PtgKind::MissArg:
            // A missing argument is a leaf with empty text, so a call writes nothing between its
            // commas.
            Leaf(std::string_view{});
            break;
        case PtgKind::String:
            StringConstant();
            break;
        case PtgKind::Extended:
            Fail(std::string(info->Name) + " at byte " + std::to_string(at) +
                 " is not supported in worksheet formulas");
        case PtgKind::Attribute:
            Attribute();
            break;
        case PtgKind::Error: {
            std::string_view text = ErrorText(mIn.U8());
            if (text.empty()) {
                Fail("unknown error value at byte " + std::to_string(at));
            }
            Leaf(text);
            break;
        }
        case PtgKind::Bool:
            Leaf(mIn.U8() != 0 ? "TRUE" : "FALSE");
            break;
        case PtgKind::Int: {
            std::size_t begin = mPool.size();
            // PtgInt is an unsigned 16-bit integer, written straight into the pool.
            AppendNumber(mPool, mIn.U16());
            LeafFrom(begin);
            break;
        }
        case PtgKind::Number:
            Leaf(NumberText(mIn.F64()));
            break;
        case PtgKind::Array:
            // The token's own bytes carry nothing used here. The values come from the extra bytes,
            // in the order the array tokens appear.
            mIn.Skip(mTokenSize);
            ArrayConstant();
            break;
        case PtgKind::Func:
            FixedCall();
            break;
        case PtgKind::FuncVar:
            VariableCall();
            break;
        case PtgKind::Name: {
            // Name indexes are 1-based. BIFF8 stores a 2-byte index followed by 2 bytes that are
            // skipped.
            const std::uint32_t index = mWide ? mIn.U32() : mIn.U16();
            if (!mWide) {
                mIn.Skip(2);
            }
            Leaf(NameText(index));
            break;
        }
        case PtgKind::Ref:
            Reference(false, info->Relative);
            break;
        case PtgKind::Area:
            Reference(true, info->Relative);
            break;
        case PtgKind::RefErr:
            mIn.Skip(mTokenSize);
            Leaf("#REF!");
            break;
        case PtgKind::MemArea:
            mIn.Skip(mTokenSize);
            SkipMemExtra();
            break;
        case PtgKind::Mem:
            // The expression the wrapper caches follows it: only the wrapper goes.
            mIn.Skip(mTokenSize);
            break;
        case PtgKind::NameX:
            NameX();
            break;
        case PtgKind::Ref3d:
        case PtgKind::Area3d:
            Reference3d(info->Kind == PtgKind::Area3d);
            break;
        case PtgKind::RefErr3d: {
            std::uint16_t ixti = mIn.U16();
            mIn.Skip(mTokenSize - 2u);
            std::string prefix;
            // A deleted sheet and a deleted cell read as one #REF!.
            if (!ResolveSheets(ixti, prefix) || prefix == "#REF!") {
                Leaf("#REF!");
            } else {
                Leaf(prefix + "#REF!");
            }
            break;
        }
        }
    }

    // A Piece holds an offset and a length, so it stays valid when later appends move the pool's
    // buffer, which a string_view would not.
    Piece Store(std::string_view text) {
        Piece piece{static_cast<std::uint32_t>(mPool.size()),
                    static_cast<std::uint32_t>(text.size())};
        mPool.append(text);
        return piece;
    }

    // Spaces wait for the token they stand before. Only parentheses have an opening to put
    // them before, and only parentheses and calls a closing; elsewhere they lead.
    Node NewNode(NodeKind kind, std::string_view text) { return NewNode(kind, Store(text)); }

    // Pending open spaces stay only on a Paren, and pending close spaces only on a Paren, Call or
    // NamedCall. Anything else moves them into the lead. For example, one pending open space
    // before a Ref leaf is written before the reference.
    Node NewNode(NodeKind kind, Piece text) {
        bool closes =
            kind == NodeKind::Paren || kind == NodeKind::Call || kind == NodeKind::NamedCall;
        if (kind != NodeKind::Paren) {
            mPendingLead += mPendingOpen;
            mPendingOpen.clear();
        }
        if (!closes) {
            mPendingLead += mPendingClose;
            mPendingClose.clear();
        }
        Node node;
        node.Kind = kind;
        node.Text = text;
        // All three pieces are stored even when empty, and the pending strings are then emptied
        // for the next token.
        node.Lead = Store(mPendingLead);
        node.Open = Store(mPendingOpen);
        node.Close = Store(mPendingClose);
        mPendingLead.clear();
        mPendingOpen.clear();
        mPendingClose.clear();
        return node;
    }

    void Push(Node node) {
        mNodes.push_back(node);
        // The stack holds indexes into mNodes, not copies of nodes.
        mStack.push_back(static_cast<std::uint32_t>(mNodes.size() - 1));
    }

    void Leaf(std::string_view text) { Push(NewNode(NodeKind::Leaf, text)); }

    // The operand whose text was appended to the pool from `begin` on.
    void LeafFrom(std::size_t begin) {
        Piece text{static_cast<std::uint32_t>(begin),
                   static_cast<std::uint32_t>(mPool.size() - begin)};
        Push(NewNode(NodeKind::Leaf, text));
    }

    // Moves the top `count` operands into the child list of `node` and pushes it.
    void WithOperands(Node node, std::size_t count) {
        // Too few operands means the tokens do not form one expression.
        if (mStack.size() < count) {
            Fail(std::string(mInfo->Name) + " at byte " + std::to_string(mAt) + " needs " +
                 std::to_string(count) + " operands and has " + std::to_string(mStack.size()));
        }
        node.FirstChild = static_cast<std::uint32_t>(mChildren.size());
        node.ChildCount = static_cast<std::uint32_t>(count);
        // The operands keep their pushed order, so the first argument is the child listed first.
        mChildren.insert(mChildren.end(), mStack.end() - static_cast<std::ptrdiff_t>(count),
                         mStack.end());
        mStack.resize(mStack.size() - count);
        Push(node);
    }

    void Operator(NodeKind kind, std::size_t operands) {
        WithOperands(NewNode(kind, mInfo->Text), operands);
    }

    void Parentheses() { WithOperands(NewNode(NodeKind::Paren, Piece{}), 1); }

    void StringConstant() {
        // BIFF8 has a 1-byte count and an option byte whose bit 0 marks UTF-16. BIFF12 has a
        // 2-byte count and is always UTF-16.
        std::size_t count = mWide ? mIn.U16() : mIn.U8();
        bool highByte = mWide || (mIn.U8() & 0x01) != 0;
        std::string text = "\"";
        AppendCharacters(text, mIn, count, highByte, "PtgStr");
        text += '"';
        Leaf(text);
    }

    void Attribute() {
        std::uint8_t flags = mIn.U8();
        std::uint16_t data = mIn.U16();
        // The jump table holds data + 1 16-bit offsets. For example, data 3 means 8 bytes to step
        // over.
        if (flags & 0x04) { // Choose: a jump table of data + 1 offsets follows
            std::size_t size = (static_cast<std::size_t>(data) + 1) * 2;
            mIn.Need(size, "PtgAttrChoose");
            mIn.Skip(size);
        }
        // The low byte says where the whitespace goes and whether it is spaces or line breaks, and
        // the high byte is how many. For example, data 0x0200 puts two leading spaces before the
        // next node.
        if (flags & 0x40) {
            std::uint8_t type = static_cast<std::uint8_t>(data & 0xFF);
            std::size_t count = data >> 8;
            switch (type) {
            case 0x00:
            case 0x06:
                mPendingLead.append(count, ' ');
                break;
            case 0x01:
                mPendingLead.append(count, '\n');
                break;
            case 0x02:
                mPendingOpen.append(count, ' ');
                break;
            case 0x03:
                mPendingOpen.append(count, '\n');
                break;
            case 0x04:
                mPendingClose.append(count, ' ');
                break;
            case 0x05:
                mPendingClose.append(count, '\n');
                break;
            default:
                break;
            }
        }
        // The operand already on the stack becomes the single argument of SUM.
        if (flags & 0x10) { // SUM with its one argument
            WithOperands(NewNode(NodeKind::Call, "SUM"), 1);
        }
        // Volatile (0x01), If (0x02), Goto (0x08) and the assignment mark (0x20) change
        // nothing in the text.
    }

    void ArrayConstant() {
        ByteReader& in = mExtra;
        if (mWide) {
            WideArrayConstant();
            return;
        }
        // BIFF8 stores the column count minus one in 1 byte and the row count minus one in 2
        // bytes, then the values row by row, each starting with a type byte.
        in.Need(3, "the array constant");
        std::size_t columns = static_cast<std::size_t>(in.U8()) + 1;
        std::size_t rows = static_cast<std::size_t>(in.U16()) + 1;
        std::string text = "{";
        for (std::size_t r = 0; r < rows; ++r) {
            if (r > 0) {
                text += ';';
            }
            for (std::size_t c = 0; c < columns; ++c) {
                if (c > 0) {
                    text += ',';
                }
                in.Need(1, "the array constant");
                std::uint8_t type = in.U8();
                switch (type) {
                case 0x00:
                    // An empty value takes 8 bytes and writes nothing, so only the commas around
                    // it show.
                    in.Need(8, "the array constant");
                    in.Skip(8);
                    break;
                case 0x01:
                    in.Need(8, "the array constant");
                    text += NumberText(in.F64());
                    break;
                case 0x02: {
                    in.Need(3, "the array constant");
                    std::size_t count = in.U16();
                    bool highByte = (in.U8() & 0x01) != 0;
                    text += '"';
                    AppendCharacters(text, in, count, highByte, "the array constant");
                    text += '"';
                    break;
                }
                case 0x04:
                    in.Need(8, "the array constant");
                    // A Boolean is stored as 1 value byte followed by 7 padding bytes.
                    text += in.U8() != 0 ? "TRUE" : "FALSE";
                    in.Skip(7);
                    break;
                case 0x10: {
                    in.Need(8, "the array constant");
                    std::string_view error = ErrorText(in.U8());
                    if (error.empty()) {
                        Fail("unknown error value in the array constant");
                    }
                    text += error;
                    in.Skip(7);
                    break;
                }
                default:
                    Fail("unknown value type in the array constant");
                }
            }
        }
        text += '}';
        Leaf(text);
    }

    // BIFF12's array constant: 4-byte row and column counts, and each value a type byte
    // then a number (8 bytes), a string (2-byte length, UTF-16), a Boolean or an error (1
    // byte).
    void WideArrayConstant() {
        ByteReader& in = mExtra;
        in.Need(8, "the array constant");
        const std::size_t rows = in.U32();
        const std::size_t columns = in.U32();
        // Only a zero dimension, or a product past the formula's bytes plus a 1 MiB margin, goes
        // through Need. Need fails when fewer bytes than values remain, before the loop can run
        // that many times.
        if (rows == 0 || columns == 0 || rows * columns > mSize + in.Position() + (1u << 20)) {
            // Each value takes a byte or more: a count past the bytes is damage.
            in.Need(rows * columns, "the array constant");
        }
        std::string text = "{";
        for (std::size_t r = 0; r < rows; ++r) {
            if (r > 0) {
                text += ';';
            }
            for (std::size_t c = 0; c < columns; ++c) {
                if (c > 0) {
                    text += ',';
                }
                in.Need(1, "the array constant");
                switch (in.U8()) {
                case 0x00:
                    in.Need(8, "the array constant");
                    text += NumberText(in.F64());
                    break;
                case 0x01: {
                    in.Need(2, "the array constant");
                    const std::size_t count = in.U16();
                    text += '"';
                    AppendCharacters(text, in, count, true, "the array constant");
                    text += '"';
                    break;
                }
                case 0x02:
                    in.Need(1, "the array constant");
                    text += in.U8() != 0 ? "TRUE" : "FALSE";
                    break;
                case 0x04: {
                    in.Need(1, "the array constant");
                    std::string_view error = ErrorText(in.U8());
                    if (error.empty()) {
                        Fail("unknown error value in the array constant");
                    }
                    text += error;
                    break;
                }
                default:
                    Fail("unknown value type in the array constant");
                }
            }
        }
        text += '}';
        Leaf(text);
    }

    void SkipMemExtra() {
        // BIFF12 stores a 4-byte count of 16-byte rectangles. The cap keeps count * 16 from
        // overflowing before Need checks it.
        if (mWide) { // a 4-byte count of 16-byte rectangles
            mExtra.Need(4, "the rectangles of PtgMemArea");
            const std::size_t count = mExtra.U32();
            if (count > mExtra.Position() + (std::size_t{1} << 28)) {
                Fail("the rectangles of PtgMemArea run past the end");
            }
            mExtra.Need(count * 16, "the rectangles of PtgMemArea");
            mExtra.Skip(count * 16);
            return;
        }
        mExtra.Need(2, "the rectangles of PtgMemArea");
        // BIFF8 stores a 2-byte count of 8-byte rectangles, which are stepped over unread.
        std::size_t size = static_cast<std::size_t>(mExtra.U16()) * 8;
        mExtra.Need(size, "the rectangles of PtgMemArea");
        mExtra.Skip(size);
    }

    void FixedCall() {
        std::uint16_t index = mIn.U16();
        const FunctionInfo* function = FindFunction(index);
        // A negative FixedArguments marks a function whose argument count is stored in the token,
        // which PtgFunc cannot carry.
        if (function == nullptr || function->FixedArguments < 0) {
            Fail("function " + std::to_string(index) + " at byte " + std::to_string(mAt) +
                 " has no fixed argument count");
        }
        WithOperands(NewNode(NodeKind::Call, function->Name),
                     static_cast<std::size_t>(function->FixedArguments));
    }

    void VariableCall() {
        // The low 7 bits are the argument count, and the top bit is not used here.
        std::size_t count = mIn.U8() & 0x7F;
        std::uint16_t tab = mIn.U16();
        // A function index with the top bit set is a macro command, which is not decoded.
        if (tab & 0x8000) {
            Fail("macro command " + std::to_string(tab & 0x7FFF) + " at byte " +
                 std::to_string(mAt));
        }
        // The count includes the operand that gives the function's name, so a count of 0 cannot be
        // a call by name.
        if (tab == NamedCallFunction) {
            if (count == 0) {
                Fail("a call by name without its name at byte " + std::to_string(mAt));
            }
            WithOperands(NewNode(NodeKind::NamedCall, Piece{}), count);
            return;
        }
        const FunctionInfo* function = FindFunction(tab);
        if (function == nullptr) {
            Fail("unknown function " + std::to_string(tab) + " at byte " + std::to_string(mAt));
        }
        WithOperands(NewNode(NodeKind::Call, function->Name), count);
    }

    std::string SheetName(int sheet) const {
        if (sheet < 0 || static_cast<std::size_t>(sheet) >= mContext.SheetNames.size()) {
            return {};
        }
        return mContext.SheetNames[static_cast<std::size_t>(sheet)];
    }

    // A defined name of this workbook: bare when it is global or local to this sheet,
    // Sheet!Name for a name of another sheet.
    std::string NameText(std::uint32_t index) const {
        // Index 0 and indexes past the list give #NAME?, because the list is 1-based in the
        // tokens.
        if (index == 0 || index > mContext.Names.size()) {
            return "#NAME?";
        }
        const DefinedName& name = mContext.Names[index - 1u];
        std::string sheet = SheetName(name.Sheet);
        // A negative Sheet marks a global name. A name local to the current sheet, or to a sheet
        // with no known name, is also written bare.
        if (name.Sheet < 0 || name.Sheet == mContext.CurrentSheet || sheet.empty()) {
            return name.Name;
        }
        return SheetPrefix({}, sheet, sheet) + "!" + name.Name;
    }

    // The 1-based number of an External supbook among the External ones: [n] in the text.
    // Counted once per formula, when its first external reference asks, so that many
    // references into a workbook of many supbooks stay linear.
    std::size_t ExternalNumber(std::size_t supBook) {
        // Built once per formula and cleared with the scratch buffers. For example, supbooks
        // [ThisWorkbook, External, AddIn, External] give [0, 1, 1, 2], so supbook 3 is written
        // [2].
        if (mExternalNumbers.empty()) {
            std::uint32_t number = 0;
            mExternalNumbers.reserve(mContext.SupBooks.size());
            for (const SupBook& book : mContext.SupBooks) {
                number += book.Kind == SupBook::Type::External ? 1 : 0;
                mExternalNumbers.push_back(number);
            }
        }
        return mExternalNumbers[supBook];
    }

    const ExternSheet* FindXti(std::uint16_t ixti) const {
        // Both the XTI index and the supbook it points at must be in range before either can be
        // used.
        if (ixti >= mContext.ExternSheets.size() ||
            mContext.ExternSheets[ixti].SupBook >= mContext.SupBooks.size()) {
            return nullptr;
        }
        return &mContext.ExternSheets[ixti];
    }

    // The sheet part of a 3-D reference, "Sheet1!" or "[1]Other!" or "#REF!" for a deleted
    // sheet; false when the XTI cannot be resolved at all.
    bool ResolveSheets(std::uint16_t ixti, std::string& prefix) {
        const ExternSheet* xti = FindXti(ixti);
        if (xti == nullptr) {
            return false;
        }
        // A deleted first or last sheet makes the whole prefix #REF!.
        if (xti->FirstSheet == ExternSheet::DeletedSheet ||
            xti->LastSheet == ExternSheet::DeletedSheet) {
            prefix = "#REF!";
            return true;
        }
        const SupBook& book = mContext.SupBooks[xti->SupBook];
        const std::vector<std::string>* sheets = nullptr;
        std::string bookText;
        if (book.Kind == SupBook::Type::ThisWorkbook) {
            sheets = &mContext.SheetNames;
        } else if (book.Kind == SupBook::Type::External) {
            sheets = &book.SheetNames;
            bookText = "[" + std::to_string(ExternalNumber(xti->SupBook)) + "]";
        } else {
            return false;
        }
        // A sheet index past the book's list cannot be named, and the caller then writes #REF!
        // instead.
        if (xti->FirstSheet >= sheets->size() || xti->LastSheet >= sheets->size()) {
            return false;
        }
        // The first and last sheet names are both passed, so a reference spanning several sheets
        // gets a prefix covering all of them.
        prefix = SheetPrefix(bookText, (*sheets)[xti->FirstSheet], (*sheets)[xti->LastSheet]) + "!";
        return true;
    }

    void NameX() {
        std::uint16_t ixti = mIn.U16();
        const std::uint32_t index = mWide ? mIn.U32() : mIn.U16();
        if (!mWide) {
            mIn.Skip(2);
        }
        const ExternSheet* xti = FindXti(ixti);
        if (xti == nullptr) {
            Leaf("#REF!");
            return;
        }
        const SupBook& book = mContext.SupBooks[xti->SupBook];
        switch (book.Kind) {
        case SupBook::Type::ThisWorkbook: {
            // For this workbook the index is 1-based into its own defined names.
            if (index == 0 || index > mContext.Names.size()) {
                Leaf("#NAME?");
                return;
            }
            const DefinedName& name = mContext.Names[index - 1u];
            // The XTI's first sheet is used when it is valid, and otherwise the name's own sheet.
            std::string sheet = xti->FirstSheet < mContext.SheetNames.size()
                                    ? mContext.SheetNames[xti->FirstSheet]
                                    : SheetName(name.Sheet);
            if (sheet.empty()) {
                Leaf("[0]!" + name.Name); // the workbook's own name, written as Book.xls!Name
            } else {
                Leaf(SheetPrefix({}, sheet, sheet) + "!" + name.Name);
            }
            return;
        }
        case SupBook::Type::AddIn:
            // Add-in names are written bare, with no book number or sheet.
            if (index == 0 || index > book.ExternalNames.size()) {
                Leaf("#NAME?");
            } else {
                Leaf(book.ExternalNames[index - 1u]);
            }
            return;
        case SupBook::Type::External: {
            if (index == 0 || index > book.ExternalNames.size()) {
                Leaf("#NAME?");
                return;
            }
            std::string number = "[" + std::to_string(ExternalNumber(xti->SupBook)) + "]";
            const std::string& name = book.ExternalNames[index - 1u];
            // A sheet index past the book's list gives just [n]!Name, with no sheet.
            if (xti->FirstSheet < book.SheetNames.size()) {
                const std::string& sheet = book.SheetNames[xti->FirstSheet];
                Leaf(SheetPrefix(number, sheet, sheet) + "!" + name);
            } else {
                Leaf(number + "!" + name);
            }
            return;
        }
        case SupBook::Type::Other:
            Leaf("#REF!");
            return;
        }
    }

    // Row and column fields of a reference: positions, or offsets from the formula's cell
    // for the parts marked relative when `offsets`.
    Corner ReadCorner(std::uint32_t row, std::uint16_t colField, bool offsets) const {
        Corner corner;
        // Bit 15 clear means the row is absolute and bit 14 clear means the column is. Those bits
        // sit in the column field.
        corner.RowAbsolute = (colField & 0x8000) == 0;
        corner.ColAbsolute = (colField & 0x4000) == 0;
        corner.Row = row;
        // BIFF8 keeps the column in the low 8 bits, with the flag bits above them.
        corner.Col = colField & 0xFFu;
        if (mWide) {
            corner.Col = colField & 0x3FFFu;
            corner.Row = row % mRows;
            if (offsets && !corner.RowAbsolute) {
                // The sum wraps at 2^32, which is a multiple of the grid's 2^20 rows. For example,
                // row 5 with an offset of 0xFFFFFFFF (-1) gives 4.
                corner.Row = (mRow + row) % mRows; // a 32-bit signed offset, wrapped
            }
            if (offsets && !corner.ColAbsolute) {
                // 16384 is 2^14, so a 14-bit offset wraps correctly. For example, column 3 with
                // 0x3FFF (-1) gives 16386 % 16384 = 2.
                corner.Col = (mCol + (colField & 0x3FFFu)) % mColumns; // 14-bit signed
            }
            return corner;
        }
        if (offsets && !corner.RowAbsolute) {
            // The 16-bit field is taken as signed. For example, row 10 with 0xFFFE (-2) wraps to 8
            // before the modulus.
            corner.Row =
                (mRow + static_cast<std::uint32_t>(static_cast<std::int16_t>(row))) % RowCount;
        }
        if (offsets && !corner.ColAbsolute) {
            auto offset = static_cast<std::int8_t>(colField & 0xFF);
            // The column byte is a signed offset, and adding 256 keeps the sum non-negative before
            // the modulus.
            corner.Col = (mCol + static_cast<std::uint32_t>(offset + 256)) % ColumnCount;
        }
        return corner;
    }

    // Reads a cell or an area and appends its text to `out` when `out` is given.
    void ReadReference(bool area, bool offsets, std::string* out) {
        if (mWide) {
            ReadWideReference(area, offsets, out);
            return;
        }
        // An area stores both rows first and then both column fields.
        if (area) {
            std::uint16_t row1 = mIn.U16();
            std::uint16_t row2 = mIn.U16();
            std::uint16_t col1 = mIn.U16();
            std::uint16_t col2 = mIn.U16();
            if (out != nullptr) {
                AppendAreaText(*out, ReadCorner(row1, col1, offsets),
                               ReadCorner(row2, col2, offsets));
            }
        } else {
            std::uint16_t row = mIn.U16();
            std::uint16_t col = mIn.U16();
            if (out != nullptr) {
                AppendCorner(*out, ReadCorner(row, col, offsets));
            }
        }
    }

    void ReadWideReference(bool area, bool offsets, std::string* out) {
        if (area) {
            const std::uint32_t row1 = mIn.U32();
            const std::uint32_t row2 = mIn.U32();
            const std::uint16_t col1 = mIn.U16();
            const std::uint16_t col2 = mIn.U16();
            if (out != nullptr) {
                Corner first = ReadCorner(row1, col1, offsets);
                Corner last = ReadCorner(row2, col2, offsets);
                // Whole columns and rows span this grid, not BIFF8's.
                const bool allRows = first.Row == 0 && last.Row == mRows - 1;
                const bool allColumns = first.Col == 0 && last.Col == mColumns - 1;
                if (allRows || allColumns) {
                    if (allRows) {
                        last.Row = RowCount - 1;
                    }
                    if (allColumns) {
                        last.Col = ColumnCount - 1;
                    }
                    AppendAreaText(*out, first, last);
                } else {
                    // Any other area is written corner by corner without going through
                    // AppendAreaText.
                    AppendCorner(*out, first);
                    *out += ':';
                    AppendCorner(*out, last);
                }
            }
        } else {
            const std::uint32_t row = mIn.U32();
            const std::uint16_t col = mIn.U16();
            if (out != nullptr) {
                AppendCorner(*out, ReadCorner(row, col, offsets));
            }
        }
    }

    void Reference(bool area, bool offsets) {
        std::size_t begin = mPool.size();
        // The text is appended straight into the pool, and LeafFrom turns the appended run into
        // the leaf.
        ReadReference(area, offsets, &mPool);
        LeafFrom(begin);
    }

    void Reference3d(bool area) {
        std::uint16_t ixti = mIn.U16();
        std::string prefix;
        if (!ResolveSheets(ixti, prefix)) {
            // The fields are still read with no output so the reader stays aligned on the next
            // token.
            ReadReference(area, false, nullptr);
            Leaf("#REF!");
            return;
        }
        std::size_t begin = mPool.size();
        mPool += prefix;
        // Relative fields are taken as offsets only for a defined name's formula. Otherwise their
        // bits only decide where the $ signs go.
        ReadReference(area, mContext.Kind == FormulaKind::Name, &mPool);
        LeafFrom(begin);
    }

    ByteReader mIn;
    ByteReader mExtra;
    std::size_t mSize;
    std::uint32_t mRow, mCol;
    const FormulaContext& mContext;
    // True for BIFF12 token widths, which changes reference sizes, string layouts and the grid.
    bool mWide;                    // BIFF12 widths
    std::uint32_t mRows, mColumns; // the grid
    std::size_t mTokenSize = 0;
    std::size_t mAt = 0;
    const PtgInfo* mInfo = nullptr;
    std::string& mPool;
    std::vector<Node>& mNodes;
    std::vector<std::uint32_t>& mChildren;
    std::vector<std::uint32_t>& mStack;
    std::vector<Frame>& mFrames;
    std::vector<std::uint32_t>& mExternalNumbers;
    std::string& mPendingLead;
    std::string& mPendingOpen;
    std::string& mPendingClose;
};

// The bytes after the id of a token with the given widths: BIFF12 widens the rows of
// references to 4 bytes and their columns' 1-byte field (with the flags' byte) stays 2 bytes,
// and PtgArray keeps 14 unused bytes.
std::size_t TokenSize(const PtgInfo& info, TokenWidths widths) {
    // BIFF8 sizes come straight from the token table.
    if (widths == TokenWidths::Biff8) {
        return info.Size;
    }
    switch (info.Kind) {
    case PtgKind::Ref:
    case PtgKind::Area:
    case PtgKind::RefErr:
        // Each 2-byte row field grows to 4 bytes. For example, a Ref goes from 4 bytes to 6, and
        // an Area from 8 to 12.
        return info.Size / 2u * 3u; // a corner is 6 bytes, not 4
    case PtgKind::Ref3d:
    case PtgKind::Area3d:
    case PtgKind::RefErr3d:
        // The 2-byte XTI index stays as it is, and the rest grows by half. For example, a Ref3d
        // goes from 6 to 2 + 4 / 2 * 3 = 8 bytes.
        return 2u + (info.Size - 2u) / 2u * 3u;
    case PtgKind::Array:
        return 14;
    default:
        return info.Size;
    }
}

} // namespace

// The names come in supbook order, counting External ones only, so the n-th entry is the book
// written [n] by ExternalNumber.
std::vector<std::string> ExternalBookNames(const FormulaContext& context) {
    std::vector<std::string> names;
    for (const SupBook& book : context.SupBooks) {
        if (book.Kind == SupBook::Type::External) {
            names.push_back(book.FileName);
        }
    }
    return names;
}

std::string DecodeFormula(std::span<const std::uint8_t> rgce, std::span<const std::uint8_t> rgcb,
                          std::uint32_t row, std::uint32_t col, const FormulaContext& context) {
    // Each thread keeps its own buffers, so decodings on different threads never share them.
    thread_local Scratch scratch;
    struct Trimmer {
        Scratch& Buffers;
        // The destructor also runs when Run throws, so a huge damaged formula still gives its
        // buffers back.
        ~Trimmer() { Buffers.Trim(); }
    } trimmer{scratch};
    return Decoder(rgce, rgcb, row, col, context, scratch).Run();
}

// Builds a key that is equal for formulas whose tokens match once relative rows and columns are
// measured from their own cells. It returns false for anything it cannot key: an unknown token, a
// Relative token, an anchor or extended token, or bytes cut short.
bool CellFormulaKey(std::span<const std::uint8_t> rgce, std::span<const std::uint8_t> rgcb,
                    std::uint32_t row, std::uint32_t col, std::string& key, TokenWidths widths) {
    const bool wide = widths == TokenWidths::Biff12;
    key.assign(reinterpret_cast<const char*>(rgce.data()), rgce.size());
    std::string distances;
    const auto field = [&](std::size_t at) {
        return static_cast<std::uint16_t>(rgce[at] | rgce[at + 1] << 8);
    };
    const auto rowField = [&](std::size_t at) -> std::uint32_t {
        // BIFF12 rows are 32 bits, read as two 16-bit halves.
        return wide ? field(at) | static_cast<std::uint32_t>(field(at + 2)) << 16 : field(at);
    };
    const std::size_t rowSize = wide ? 4 : 2;
    const std::uint16_t colMask = wide ? 0x3FFF : 0x00FF;
    // A relative corner's row and column are cleared in the key and their distances from the
    // cell kept after it, signed, so that a reference that wraps around the sheet's edge
    // never matches one that does not.
    const auto corner = [&](std::size_t rowAt, std::size_t colAt) {
        const std::uint16_t colWord = field(colAt);
        const auto keep = [&distances](std::int64_t distance) {
            distances.append(reinterpret_cast<const char*>(&distance), sizeof distance);
        };
        // In the key, a set bit 15 marks the row as relative, and a set bit 14 marks the column.
        if (colWord & 0x8000) {
            // For example, a field of row 12 in a cell at row 10 keeps +2, which matches row 22 in
            // a cell at row 20, while both row fields are zeroed in the key.
            keep(static_cast<std::int64_t>(rowField(rowAt)) - row);
            for (std::size_t k = 0; k < rowSize; ++k) {
                key[rowAt + k] = '\0';
            }
        }
        if (colWord & 0x4000) {
            keep(static_cast<std::int64_t>(colWord & colMask) - col);
            key[colAt] = '\0';
            if (wide) {
                // Only the column is cleared. The flag bits in the top of the second byte stay in
                // the key.
                key[colAt + 1] = static_cast<char>(rgce[colAt + 1] & 0xC0);
            }
        }
    };
    std::size_t at = 0;
    while (at < rgce.size()) {
        const PtgInfo* info = FindPtg(rgce[at]);
        // Tokens marked Relative are not keyed, so such formulas never share a key.
        if (info == nullptr || info->Relative) {
            return false;
        }
        const std::size_t size = TokenSize(*info, widths);
        // The fixed part must fit before any of its fields are read.
        if (at + 1 + size > rgce.size()) {
            return false;
        }
        const std::size_t data = at + 1;
        std::size_t next = data + size;
        switch (info->Kind) {
        case PtgKind::Anchor:
        case PtgKind::Extended:
            return false;
        case PtgKind::String: {
            if (wide) {
                // A BIFF12 string has a 2-byte count of UTF-16 characters after the id.
                next += 2 * static_cast<std::size_t>(field(data));
                break;
            }
            const std::size_t count = rgce[data];
            // A BIFF8 string has a 1-byte count, and bit 0 of the next byte doubles its length for
            // UTF-16.
            next += (rgce[data + 1] & 0x01) ? 2 * count : count;
            break;
        }
        case PtgKind::Attribute:
            if (rgce[data] & 0x04) { // Choose: a jump table follows
                next += (static_cast<std::size_t>(field(data + 1)) + 1) * 2;
            }
            break;
        case PtgKind::Ref:
            corner(data, data + rowSize);
            break;
        case PtgKind::Area:
            // An area stores both rows first, so the second corner's column field is 2 bytes after
            // the first one's.
            corner(data, data + 2 * rowSize);
            corner(data + rowSize, data + 2 * rowSize + 2);
            break;
        case PtgKind::Ref3d:
            corner(data + 2, data + 2 + rowSize);
            break;
        case PtgKind::Area3d:
            corner(data + 2, data + 2 + 2 * rowSize);
            corner(data + 2 + rowSize, data + 4 + 2 * rowSize);
            break;
        default:
            break;
        }
        if (next > rgce.size()) {
            return false;
        }
        at = next;
    }
    const auto size = static_cast<std::uint32_t>(rgce.size());
    // The length prefix marks where the token bytes end, so the distances after them cannot be
    // mistaken for tokens.
    key.insert(0, reinterpret_cast<const char*>(&size), sizeof size);
    key += distances;
    // The separator comes before the extra bytes, which are compared as they are.
    key += '|';
    key.append(reinterpret_cast<const char*>(rgcb.data()), rgcb.size());
    return true;
}

// Only a token array starting with id 0x01 or 0x02 is a pointer, and then it must hold a 2-byte
// row and a 2-byte column after the id. Id 0x02 sets Table.
std::optional<FormulaAnchor> FindFormulaAnchor(std::span<const std::uint8_t> rgce) {
    if (rgce.empty() || (rgce[0] != 0x01 && rgce[0] != 0x02)) {
        return std::nullopt;
    }
    if (rgce.size() < 5) {
        Fail("the shared-formula pointer is cut short");
    }
    FormulaAnchor anchor;
    anchor.Row = static_cast<std::uint16_t>(rgce[1] | rgce[2] << 8);
    anchor.Col = static_cast<std::uint16_t>(rgce[3] | rgce[4] << 8);
    anchor.Table = rgce[0] == 0x02;
    return anchor;
}

} // namespace vellorin::xls
