#include "Formula.h"

#include "FormulaReference.h"
#include "FormulaTable.h"

#include <algorithm>
#include <vector>

namespace vellorin::xlsx {
namespace {

using formula::Area;
using formula::AreaKind;
using formula::Coordinate;
using formula::EqualsNoCase;
using formula::IsWordChar;
using formula::Origin;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// The .xlsx format marks functions newer than its first release (_xlfn.), worksheet-only
// functions (_xlws.), functions Excel did not know when saving (_xludf.) and LAMBDA/LET
// parameters (_xlpm.); Excel shows, and writes to the 2003 format, the bare names.
std::string_view StripFutureMarks(std::string_view word) {
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (std::string_view mark : {"_xlfn.", "_xlws.", "_xludf.", "_xlpm."}) {
            if (StartsWithNoCase(word, mark) && word.size() > mark.size()) {
                word.remove_prefix(mark.size());
                stripped = true;
            }
        }
    }
    return word;
}

// Characters a field name of a data type may have without brackets (A1.Price).
bool IsPlainFieldName(std::string_view field) {
    if (field.empty()) {
        return false;
    }
    for (char c : field) {
        unsigned char u = static_cast<unsigned char>(c);
        if (!(IsWordChar(u) && c != '$' && c != '?' && c != '\\' && c != '.')) {
            return false;
        }
    }
    return true;
}

class Translator {
public:
    // Appends the translation to `out`. With `slots`, the references are not written but
    // noted there, each at its place in the text written without them.
    Translator(std::string_view text, const Origin& origin, const FormulaContext& context,
               std::string& out, std::vector<FormulaSlot>* slots = nullptr)
        : mText(text), mOrigin(origin), mContext(context), mOut(out), mBase(out.size()),
          mSlots(slots) {}

    // False when the text written depends on the cell in another way than through the
    // references noted (a structured reference), or "_FV(" calls were taken out of it.
    bool Run() {
        mOut.reserve(mBase + mText.size() + mText.size() / 2 + 1);
        mOut += '=';
        while (mPos < mText.size()) {
            Step();
        }
        return Finish() && !mStructured;
    }

private:
    // A pending _FV(ref,"Field"[,TRUE]) call: written as ref.Field once its end is seen.
    struct FieldCall {
        std::size_t Depth;     // parenthesis depth inside the call
        std::size_t MarkIndex; // the "_FV(" text to drop from the output
    };
    struct Mark {
        std::size_t Offset, Length;
    };

    void Step() {
        char c = mText[mPos];
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"') {
            CopyString();
        } else if (c == '\'') {
            OnQuote();
        } else if (c == '{') {
            CopyArray();
        } else if (c == '#') {
            CopyError();
        } else if (c == '[') {
            OnBracket();
        } else if (c == '(') {
            ++mDepth;
            mOut += c;
            ++mPos;
        } else if (c == ')') {
            OnClose();
        } else if (c == ',') {
            OnComma();
        } else if (IsWordChar(u) && c != '.' && c != '?') {
            OnWord();
        } else {
            mOut += c;
            ++mPos;
        }
    }

    std::size_t ScanWord(std::size_t from) const {
        while (from < mText.size() && IsWordChar(static_cast<unsigned char>(mText[from]))) {
            ++from;
        }
        return from;
    }

    char At(std::size_t pos) const { return pos < mText.size() ? mText[pos] : '\0'; }

    // "..." with "" inside; an unclosed string runs to the end, as written.
    std::size_t StringEnd(std::size_t open) const {
        std::size_t pos = open + 1;
        while (pos < mText.size()) {
            if (mText[pos] == '"') {
                if (At(pos + 1) != '"') {
                    return pos + 1;
                }
                ++pos;
            }
            ++pos;
        }
        return mText.size();
    }

    void CopyString() {
        std::size_t end = StringEnd(mPos);
        mOut.append(mText.substr(mPos, end - mPos));
        mPos = end;
    }

    // Array constants hold only literals, so nothing inside is translated.
    void CopyArray() {
        std::size_t pos = mPos + 1;
        while (pos < mText.size() && mText[pos] != '}') {
            pos = mText[pos] == '"' ? StringEnd(pos) : pos + 1;
        }
        std::size_t end = pos < mText.size() ? pos + 1 : pos;
        mOut.append(mText.substr(mPos, end - mPos));
        mPos = end;
    }

    // #REF!, #N/A, #DIV/0!, #NAME? ... are copied whole.
    void CopyError() {
        std::size_t pos = mPos + 1;
        while (pos < mText.size() &&
               (IsWordChar(static_cast<unsigned char>(mText[pos])) || mText[pos] == '/')) {
            if (mText[pos] == '?') {
                ++pos;
                break;
            }
            ++pos;
        }
        if (At(pos) == '!') {
            ++pos;
        }
        mOut.append(mText.substr(mPos, pos - mPos));
        mPos = pos;
    }

    // 'Sheet name'!A1, 'Sheet 1:Sheet 3'!A1, '[1]Sheet name'!A1.
    void OnQuote() {
        std::size_t pos = mPos + 1;
        std::string name;
        while (pos < mText.size()) {
            if (mText[pos] == '\'') {
                if (At(pos + 1) != '\'') {
                    break;
                }
                ++pos;
            }
            name += mText[pos++];
        }
        if (pos >= mText.size() || At(pos + 1) != '!') {
            std::size_t end = pos < mText.size() ? pos + 1 : pos;
            mOut.append(mText.substr(mPos, end - mPos));
            mPos = end;
            return;
        }
        std::string book;
        std::size_t index = 0;
        std::size_t after = ReadBookIndex(name, 0, index);
        if (after != 0 && BookName(index, book) && index != 0) {
            mOut += QualifyExternalSheet(book, std::string_view(name).substr(after), true);
        } else {
            mOut.append(mText.substr(mPos, pos + 1 - mPos));
        }
        mOut += '!';
        mPos = pos + 2;
        AfterPrefix();
    }

    // "[12]" at `pos` of `text`: returns the position after "]" and sets `index`, or 0.
    static std::size_t ReadBookIndex(std::string_view text, std::size_t pos, std::size_t& index) {
        if (pos >= text.size() || text[pos] != '[') {
            return 0;
        }
        std::size_t digits = pos + 1;
        index = 0;
        while (digits < text.size() && IsDigit(text[digits]) && digits - pos <= 6) {
            index = index * 10 + static_cast<std::size_t>(text[digits] - '0');
            ++digits;
        }
        if (digits == pos + 1 || digits >= text.size() || text[digits] != ']') {
            return 0;
        }
        return digits + 1;
    }

    bool BookName(std::size_t index, std::string& book) const {
        if (index == 0) {
            book = mContext.ThisBookName;
            return !book.empty();
        }
        if (index > mContext.ExternalBooks.size() || mContext.ExternalBooks[index - 1].empty()) {
            return false;
        }
        book = mContext.ExternalBooks[index - 1];
        return true;
    }

    // Excel writes a sheet of another workbook as folder[File.xlsx]Sheet, quoted as a whole.
    static std::string QualifyExternalSheet(std::string_view book, std::string_view sheet,
                                            bool quoted) {
        std::size_t slash = book.find_last_of("\\/:");
        std::size_t split = slash == std::string_view::npos ? 0 : slash + 1;
        std::string folder(book.substr(0, split));
        std::string file(book.substr(split));
        std::string plain = std::string(sheet);
        std::string inner = folder + "[" + file + "]" + plain;
        bool quote =
            quoted || !folder.empty() || formula::QuoteSheetName(file + plain).front() == '\'';
        if (!quote) {
            return inner;
        }
        return formula::QuoteSheetName(inner, true);
    }

    void OnBracket() {
        std::size_t index = 0;
        std::size_t after = ReadBookIndex(mText, mPos, index);
        std::string book;
        if (after != 0) {
            if (At(after) == '!' && BookName(index, book)) {
                // [0]!Name, [1]!Name: a workbook-level name of that book.
                mOut += formula::QuoteSheetName(book);
                mOut += '!';
                mPos = after + 1;
                AfterPrefix();
                return;
            }
            std::size_t sheetEnd = ScanWord(after);
            if (sheetEnd > after && At(sheetEnd) == ':') {
                std::size_t secondEnd = ScanWord(sheetEnd + 1);
                if (secondEnd > sheetEnd + 1 && At(secondEnd) == '!') {
                    sheetEnd = secondEnd;
                }
            }
            if (sheetEnd > after && At(sheetEnd) == '!' && index != 0 && BookName(index, book)) {
                mOut += QualifyExternalSheet(book, mText.substr(after, sheetEnd - after), false);
                mOut += '!';
                mPos = sheetEnd + 1;
                AfterPrefix();
                return;
            }
            mOut.append(mText.substr(mPos, after - mPos));
            mPos = after;
            return;
        }
        // [@Col], [[#This Row],[Col]]: a structured reference inside a table.
        mStructured = true;
        std::size_t end =
            formula::TranslateStructuredReference(mText, mPos, {}, mOrigin, mContext, mOut);
        if (end == std::string_view::npos) {
            end = formula::SkipBracketGroup(mText, mPos);
            mOut.append(mText.substr(mPos, end - mPos));
        }
        mPos = end;
    }

    // What follows "Sheet!": a reference, a sheet-level name, or #REF!.
    void AfterPrefix() {
        if (At(mPos) == '#') {
            CopyError();
            return;
        }
        std::size_t end = ScanWord(mPos);
        if (end == mPos) {
            return;
        }
        if (At(end) == '(' || At(end) == '[' || !TryReference(end, true)) {
            mOut.append(mText.substr(mPos, end - mPos));
            mPos = end;
        }
    }

    void OnWord() {
        std::size_t end = ScanWord(mPos);
        std::string_view word = mText.substr(mPos, end - mPos);
        char next = At(end);
        if (next == '(') {
            std::string_view name = StripFutureMarks(word);
            if (EqualsNoCase(name, "_FV")) {
                mMarks.push_back({mOut.size(), 4});
                mFieldCalls.push_back({mDepth + 1, mMarks.size() - 1});
            } else if (name.size() < word.size() && EqualsNoCase(name, "SINGLE")) {
                // _xlfn.SINGLE is the "@" of dynamic-array Excel; older formats intersect
                // implicitly, so only its parentheses remain.
                mMarks.push_back({mOut.size(), name.size()});
            }
            mOut.append(name);
            mPos = end;
            return;
        }
        if (next == '!') {
            mOut.append(mText.substr(mPos, end + 1 - mPos));
            mPos = end + 1;
            AfterPrefix();
            return;
        }
        if (next == ':') {
            // Sheet1:Sheet3!A1, a reference through several sheets.
            std::size_t secondEnd = ScanWord(end + 1);
            if (secondEnd > end + 1 && At(secondEnd) == '!') {
                mOut.append(mText.substr(mPos, secondEnd + 1 - mPos));
                mPos = secondEnd + 1;
                AfterPrefix();
                return;
            }
        }
        if (next == '[') {
            mStructured = true;
            std::size_t after =
                formula::TranslateStructuredReference(mText, end, word, mOrigin, mContext, mOut);
            if (after != std::string_view::npos) {
                mPos = after;
                return;
            }
            mOut.append(word);
            mPos = end;
            return;
        }
        if (!TryReference(end, false)) {
            mOut.append(StripFutureMarks(word));
            mPos = end;
        }
    }

    // A reference starting at mPos whose first word ends at `end`: a cell, a cell range, a
    // column range or a row range. Writes it and advances on success. `prefixed`: a sheet
    // name is already written in front of it.
    bool TryReference(std::size_t end, bool prefixed) {
        std::string_view first = mText.substr(mPos, end - mPos);
        Area area;
        std::size_t stop = end;
        bool found = false;
        if (At(end) == ':') {
            std::size_t secondEnd = ScanWord(end + 1);
            char after = At(secondEnd);
            if (after != '(' && after != '!' && after != '[') {
                found = formula::ParseArea(mText.substr(mPos, secondEnd - mPos), area);
                stop = secondEnd;
            }
        }
        if (!found) {
            area = Area{};
            found = formula::ParseCellWord(first, area.Row1, area.Col1);
            stop = end;
        }
        if (!found) {
            return false;
        }
        formula::NormalizeArea(area);
        if (!prefixed && mContext.QualifyReferences && !mContext.CurrentSheet.empty()) {
            mOut += formula::QuoteSheetName(mContext.CurrentSheet);
            mOut += '!';
        }
        if (mSlots) {
            mSlots->push_back({mOut.size() - mBase, area});
        } else if (!formula::AppendArea(mOut, area, mOrigin)) {
            mOut += "#REF!";
        }
        mPos = stop;
        return true;
    }

    void OnClose() {
        if (!mFieldCalls.empty() && mFieldCalls.back().Depth == mDepth) {
            // _FV( without its field: not the form we rewrite, so keep it as written.
            mMarks[mFieldCalls.back().MarkIndex].Length = 0;
            mFieldCalls.pop_back();
        }
        if (mDepth > 0) {
            --mDepth;
        }
        mOut += ')';
        ++mPos;
    }

    void OnComma() {
        if (!mFieldCalls.empty() && mFieldCalls.back().Depth == mDepth) {
            if (FinishFieldCall()) {
                return;
            }
            mMarks[mFieldCalls.back().MarkIndex].Length = 0;
            mFieldCalls.pop_back();
        }
        mOut += ',';
        ++mPos;
    }

    // At the "," after the first argument of _FV: reads "Field"[,TRUE|FALSE]) and writes
    // .Field or .[Field], the way Excel shows a field of a linked data type.
    bool FinishFieldCall() {
        std::size_t pos = mPos + 1;
        while (At(pos) == ' ') {
            ++pos;
        }
        if (At(pos) != '"') {
            return false;
        }
        std::size_t close = StringEnd(pos);
        if (close <= pos + 1 || mText[close - 1] != '"') {
            return false;
        }
        std::string field;
        for (std::size_t i = pos + 1; i + 1 < close; ++i) {
            field += mText[i];
            if (mText[i] == '"') {
                ++i; // "" stands for one quote
            }
        }
        pos = close;
        bool bracketed = !IsPlainFieldName(field);
        while (At(pos) == ' ') {
            ++pos;
        }
        if (At(pos) == ',') {
            ++pos;
            while (At(pos) == ' ') {
                ++pos;
            }
            std::size_t flagEnd = ScanWord(pos);
            std::string_view flag = mText.substr(pos, flagEnd - pos);
            if (EqualsNoCase(flag, "TRUE")) {
                bracketed = true;
            } else if (!EqualsNoCase(flag, "FALSE")) {
                return false;
            }
            pos = flagEnd;
            while (At(pos) == ' ') {
                ++pos;
            }
        }
        if (At(pos) != ')') {
            return false;
        }
        mOut += '.';
        mOut += bracketed ? "[" + field + "]" : field;
        mFieldCalls.pop_back();
        --mDepth;
        mPos = pos + 1;
        return true;
    }

    // Drops the "_FV(" of every call that was rewritten, in one pass. False when any was.
    bool Finish() {
        for (const FieldCall& call : mFieldCalls) {
            mMarks[call.MarkIndex].Length = 0; // never closed: keep the text as written
        }
        std::size_t to = mMarks.empty() ? mOut.size() : mMarks.front().Offset;
        for (std::size_t i = 0; i < mMarks.size(); ++i) {
            const std::size_t from = mMarks[i].Offset + mMarks[i].Length;
            const std::size_t end = i + 1 < mMarks.size() ? mMarks[i + 1].Offset : mOut.size();
            std::copy(mOut.begin() + static_cast<std::ptrdiff_t>(from),
                      mOut.begin() + static_cast<std::ptrdiff_t>(end),
                      mOut.begin() + static_cast<std::ptrdiff_t>(to));
            to += end - from;
        }
        const bool unchanged = to == mOut.size();
        mOut.resize(to);
        return unchanged;
    }

    std::string_view mText;
    Origin mOrigin;
    const FormulaContext& mContext;
    std::string& mOut;
    std::size_t mBase;
    std::vector<FormulaSlot>* mSlots;
    bool mStructured = false;
    std::size_t mPos = 0;
    std::size_t mDepth = 0;
    std::vector<FieldCall> mFieldCalls;
    std::vector<Mark> mMarks;
};

} // namespace

std::string FormulaToR1C1(std::string_view formula, std::int64_t row, std::int64_t col,
                          const FormulaContext& context) {
    std::string out;
    Translator(formula, Origin{row, col, row, col}, context, out).Run();
    return out;
}

void AppendFormulaR1C1(std::string& out, std::string_view formula, std::int64_t row,
                       std::int64_t col, const FormulaContext& context) {
    Translator(formula, Origin{row, col, row, col}, context, out).Run();
}

std::string SharedFormulaToR1C1(std::string_view anchorFormula, std::int64_t anchorRow,
                                std::int64_t anchorCol, std::int64_t row, std::int64_t col,
                                const FormulaContext& context) {
    std::string out;
    Translator(anchorFormula, Origin{anchorRow, anchorCol, row, col}, context, out).Run();
    return out;
}

SharedFormula::SharedFormula(std::string_view anchorFormula, std::int64_t anchorRow,
                             std::int64_t anchorCol, const FormulaContext& context)
    : mAnchorRow(anchorRow), mAnchorCol(anchorCol), mContext(&context) {
    if (Translator(anchorFormula, Origin{anchorRow, anchorCol, anchorRow, anchorCol}, context,
                   mText, &mSlots)
            .Run()) {
        return;
    }
    // Written for each member as it comes.
    mText.assign(anchorFormula);
    mSlots.clear();
    mWhole = true;
}

void SharedFormula::AppendR1C1(std::string& out, std::int64_t row, std::int64_t col) const {
    const Origin origin{mAnchorRow, mAnchorCol, row, col};
    if (mWhole) {
        Translator(mText, origin, *mContext, out).Run();
        return;
    }
    std::size_t from = 0;
    for (const FormulaSlot& slot : mSlots) {
        out.append(mText, from, slot.Offset - from);
        if (!formula::AppendArea(out, slot.Reference, origin)) {
            out += "#REF!";
        }
        from = slot.Offset;
    }
    out.append(mText, from, std::string::npos);
}

} // namespace vellorin::xlsx
