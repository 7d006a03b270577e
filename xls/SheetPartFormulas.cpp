/*
 * Turns FORMULA records into cell XML. Formula keeps each record as mPending because a string
 * result arrives in a later record. FlushPendingFormula then writes the cell, given that string or
 * null. The formula text comes from an anchor's shared or array formula held in mShared, from a
 * group in mGroups keyed by CellFormulaKey while cells are streamed, or from decoding the cell's
 * own tokens. Decode swallows decoding errors, so such a cell keeps just its cached value.
 */
#include "SheetPartWriter.h"

#include "BiffNames.h"
#include "XlsError.h"
#include "XmlEscape.h"
#include "XmlString.h"

#include <algorithm>
#include <span>

namespace vellorin::xls {

namespace {

// Gives a view of up to `size` bytes from `at`, cut at the end of data, and an empty view when
// `at` is past the end.
std::span<const std::uint8_t> Bytes(std::string_view data, std::size_t at, std::size_t size) {
    if (at > data.size()) {
        return {};
    }
    size = std::min(size, data.size() - at);
    return {reinterpret_cast<const std::uint8_t*>(data.data() + at), size};
}

} // namespace

std::optional<std::string> SheetPartWriter::Decode(std::string_view rgce, std::string_view rgcb,
                                                   std::uint16_t row, std::uint16_t col,
                                                   FormulaKind kind) {
    // The kind is set on the shared mContext, which the decoder reads.
    mContext.Kind = kind;
    try {
        return DecodeFormula(Bytes(rgce, 0, rgce.size()), Bytes(rgcb, 0, rgcb.size()), row, col,
                             mContext);
    } catch (const XlsError&) {
        return std::nullopt; // the cell keeps its value
    }
}

void SheetPartWriter::Formula(const Record& record) {
    const std::string_view data = record.Data;
    if (data.size() < 22) {
        return;
    }
    PendingFormula formula;
    formula.Row = Read16(data, 0);
    formula.Col = Read16(data, 2);
    formula.Xf = Read16(data, 4);
    // When the word at offset 12 is 0xFFFF, the result is not a number and the byte at offset 6
    // gives its kind. Otherwise the 8 bytes from offset 6 hold a double.
    if (Read16(data, 12) == 0xFFFF) {
        switch (Read8(data, 6)) {
        case 0:
            formula.Type = "str";
            // The string itself comes in a later record, which is handed to FlushPendingFormula.
            formula.WantsString = true;
            break;
        case 1:
            formula.Type = "b";
            formula.Value = Read8(data, 8) ? "1" : "0";
            break;
        case 2:
            formula.Type = "e";
            formula.Value = CellError(Read8(data, 8));
            break;
        default:
            // Any other kind is treated as a string with no value of its own.
            formula.Type = "str";
            break;
        }
    } else {
        formula.Value = NumberText(ReadDouble(data, 6));
    }
    // The token length at offset 20 is clamped to what the record holds. Any bytes after the
    // tokens are kept as Rgcb.
    const std::size_t size = Read16(data, 20);
    formula.Rgce.assign(data.substr(22, std::min(size, data.size() - 22)));
    formula.Rgcb.assign(data.substr(std::min(data.size(), 22 + size)));
    mPending = std::move(formula);
}

void SheetPartWriter::FlushPendingFormula(const std::string* cachedString) {
    if (!mPending) {
        return;
    }
    PendingFormula formula = std::move(*mPending);
    mPending.reset();
    std::string value = formula.Value;
    if (cachedString) {
        value = XmlString(*cachedString);
    }
    std::string text;
    std::string arrayRef;
    std::size_t sharedIndex = 0; // the shared group the cell's formula belongs to, from 1
    // A token stream that cannot be read counts as having no anchor.
    const auto anchor = [&]() -> std::optional<FormulaAnchor> {
        try {
            return FindFormulaAnchor(Bytes(formula.Rgce, 0, formula.Rgce.size()));
        } catch (const XlsError&) {
            return std::nullopt;
        }
    }();
    if (anchor) {
        const auto found = mShared.find({anchor->Row, anchor->Col});
        // An anchor with no held formula, or a table anchor, leaves text empty, and the cell is
        // written with its value only.
        if (!anchor->Table && found != mShared.end()) {
            const SharedFormula& shared = found->second;
            if (shared.Array) {
                // An array formula is written only at its anchor cell, together with the array's
                // range. The array's other cells keep just their values.
                if (anchor->Row == formula.Row && anchor->Col == formula.Col) {
                    if (auto decoded = Decode(shared.Rgce, shared.Rgcb, formula.Row, formula.Col,
                                              FormulaKind::Array)) {
                        text = *decoded;
                        AppendA1Range(arrayRef, shared.FirstRow, shared.FirstCol, shared.LastRow,
                                      shared.LastCol);
                    }
                }
            } else if (auto decoded = Decode(shared.Rgce, shared.Rgcb, formula.Row, formula.Col,
                                             FormulaKind::Shared)) {
                text = *decoded;
            }
        }
    } else if (mPass == Pass::Cells && CellFormulaKey(Bytes(formula.Rgce, 0, formula.Rgce.size()),
                                                      Bytes(formula.Rgcb, 0, formula.Rgcb.size()),
                                                      formula.Row, formula.Col, mFormulaKey)) {
        // A formula filled down or across: the second of its kind becomes the anchor of a
        // shared group, and those after it are written as its members, not decoded again.
        if (mGroups.size() >= kMostGroups) {
            mGroups.clear();
        }
        const auto [group, fresh] = mGroups.try_emplace(mFormulaKey, 0);
        // The first cell with a key is decoded as a plain formula and its group stays at 0. The
        // second cell is decoded too and becomes the anchor, taking the next index counted from 1.
        // Later cells write only that index. A failed decode removes the key.
        if (!fresh && group->second > 0) {
            sharedIndex = group->second;
        } else if (auto decoded = Decode(formula.Rgce, formula.Rgcb, formula.Row, formula.Col,
                                         FormulaKind::Cell)) {
            text = *decoded;
            if (!fresh) {
                group->second = ++mSharedGroups;
                sharedIndex = group->second;
            }
        } else {
            mGroups.erase(group);
        }
    } else if (auto decoded = Decode(formula.Rgce, formula.Rgcb, formula.Row, formula.Col,
                                     FormulaKind::Cell)) {
        text = *decoded;
    }
    const bool hasFormula = !text.empty() || sharedIndex > 0;
    // A string result with a formula is written as str, and one without a formula as an inline
    // string. Other kinds keep the type from the record.
    std::string& out = Cell(formula.Row, formula.Col, formula.Xf,
                            formula.Type == "str" && hasFormula ? "str"
                            : formula.Type == "str"             ? "inlineStr"
                                                                : formula.Type);
    if (sharedIndex > 0) {
        out += "<f t=\"shared\" si=\"" + std::to_string(sharedIndex) + "\"";
        if (text.empty()) {
            out += "/>";
        } else {
            out += '>';
            AppendXmlEscaped(out, text, XmlEscaping::PackagePart);
            out += "</f>";
        }
        // Only the str type uses the cached string; every other type uses the record's own value.
        CloseCell(out, formula.Type == "str" ? value : formula.Value);
    } else if (!text.empty()) {
        out += arrayRef.empty() ? "<f>" : "<f t=\"array\" ref=\"" + arrayRef + "\">";
        AppendXmlEscaped(out, text, XmlEscaping::PackagePart);
        out += "</f>";
        CloseCell(out, formula.Type == "str" ? value : formula.Value);
    } else if (formula.Type == "str") {
        // value goes in as it stands, since it was already made XML text when a string came.
        out += "<is><t>" + value + "</t></is></c>";
    } else {
        CloseCell(out, formula.Value);
    }
}

} // namespace vellorin::xls
