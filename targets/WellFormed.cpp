/*
 * Checks a generated Python or C program for forms that would not read back as written, stopping
 * at the first problem and giving its line. Checker first walks the whole text as UTF-8, then in C
 * looks for trigraphs, and only then scans: Step dispatches on the character at mPos to comments,
 * directives, literals, brackets, names and numbers, each of which moves mPos past what it took.
 * Open brackets are kept on a stack with their positions, so an unclosed one is reported where it
 * opened. mResult keeps the first failure; later Fail calls leave it as it is.
 */
#include "WellFormed.h"

#include "Utf8.h"

#include <vector>

namespace vellorin::targets {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHex(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// ASCII only: a byte of a non-ASCII character is never a name start, so outside literals and
// comments it reaches the unknown-character failure in Step.
bool IsNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsNameChar(char c) {
    return IsNameStart(c) || IsDigit(c);
}

class Checker {
public:
    Checker(Language language, std::string_view text) : mLanguage(language), mText(text) {}

    CheckResult Run() {
        for (std::size_t pos = 0; pos < mText.size();) {
            std::size_t length = 1;
            // An invalid byte fails anywhere, even inside a comment or literal, before any other
            // check runs.
            if (utf8::Decode(mText, pos, length) == utf8::Invalid) {
                return Fail(pos, "bytes that are not UTF-8");
            }
            pos += length;
        }
        if (mLanguage == Language::C) {
            for (std::size_t pos = mText.find("??"); pos != std::string_view::npos;
                 pos = mText.find("??", pos + 1)) {
                if (pos + 2 < mText.size() &&
                    std::string_view("=/'()!<>-").find(mText[pos + 2]) != std::string_view::npos) {
                    return Fail(pos, "a trigraph");
                }
            }
        }
        // Each branch of Step either moves mPos forward or records a failure, so the loop ends.
        while (mPos < mText.size() && mResult.Ok) {
            Step();
        }
        if (mResult.Ok && !mOpen.empty()) {
            // The innermost bracket still open is the one reported.
            return Fail(mOpen.back().second,
                        std::string("\"") + mOpen.back().first + "\" is never closed");
        }
        return mResult;
    }

private:
    CheckResult Fail(std::size_t pos, std::string problem) {
        if (mResult.Ok) {
            mResult.Ok = false;
            mResult.Problem = std::move(problem);
            mResult.Line = 1;
            for (std::size_t i = 0; i < pos && i < mText.size(); ++i) {
                mResult.Line += mText[i] == '\n' ? 1 : 0;
            }
        }
        return mResult;
    }

    // Returning '\0' past the end lets lookahead test the next character without a bounds check.
    char At(std::size_t pos) const { return pos < mText.size() ? mText[pos] : '\0'; }

    void Step() {
        const char c = mText[mPos];
        if (mLanguage == Language::Python && c == '#') {
            SkipLine();
        } else if (mLanguage == Language::C && c == '/' && At(mPos + 1) == '*') {
            const std::size_t end = mText.find("*/", mPos + 2);
            if (end == std::string_view::npos) {
                Fail(mPos, "a comment that is never closed");
                return;
            }
            mPos = end + 2;
        } else if (mLanguage == Language::C && c == '/' && At(mPos + 1) == '/') {
            SkipLine();
            // After SkipLine passes a newline, mPos - 2 is the comment line's last character; a
            // backslash there would splice the next line into the comment.
            if (mPos >= 2 && mText[mPos - 2] == '\\') {
                Fail(mPos - 2, "a comment continued on the next line");
            }
        } else if (mLanguage == Language::C && c == '#' && AtLineStart()) {
            Directive();
        } else if (c == '"' || c == '\'') {
            Literal(c);
        } else if (c == '(' || c == '[' || c == '{') {
            mOpen.emplace_back(c, mPos++);
        } else if (c == ')' || c == ']' || c == '}') {
            const char open = c == ')' ? '(' : c == ']' ? '[' : '{';
            if (mOpen.empty() || mOpen.back().first != open) {
                Fail(mPos, std::string("an unmatched \"") + c + "\"");
                return;
            }
            mOpen.pop_back();
            ++mPos;
        } else if (IsNameStart(c)) {
            Name();
        } else if (IsDigit(c)) {
            // Numbers are skipped, not checked: digits, letters, points and a sign right after e
            // or E, so 1.5e-3 and 0x1F each pass as one token.
            while (mPos < mText.size() && (IsNameChar(mText[mPos]) || mText[mPos] == '.' ||
                                           ((mText[mPos] == '+' || mText[mPos] == '-') &&
                                            (mText[mPos - 1] | 0x20) == 'e'))) {
                ++mPos;
            }
        } else if (c == '\\' && At(mPos + 1) == '\n') {
            Fail(mPos, "a line continued by a backslash");
        } else if (static_cast<unsigned char>(c) >= 0x80 ||
                   (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\r' && c != '\t' &&
                    c != '\f')) {
            Fail(mPos, "a character outside literals and comments that the language does not know");
        } else {
            ++mPos;
        }
    }

    bool AtLineStart() const {
        for (std::size_t i = mPos; i > 0; --i) {
            const char before = mText[i - 1];
            if (before == '\n') {
                return true;
            }
            if (before != ' ' && before != '\t') {
                return false;
            }
        }
        return true;
    }

    void SkipLine() {
        const std::size_t end = mText.find('\n', mPos);
        mPos = end == std::string_view::npos ? mText.size() : end + 1;
    }

    // #include <...> or #include "..." and the like: one line, brackets not counted.
    void Directive() {
        // min turns npos into the text's end, so a directive on a last line without a newline ends
        // there; otherwise mPos stops on the newline, which the next Step passes over.
        const std::size_t end = std::min(mText.find('\n', mPos), mText.size());
        const std::string_view line = mText.substr(mPos, end - mPos);
        if (!line.empty() && line.back() == '\\') {
            Fail(mPos, "a directive continued on the next line");
            return;
        }
        mPos = end;
    }

    void Name() {
        const std::size_t start = mPos;
        while (mPos < mText.size() && IsNameChar(mText[mPos])) {
            ++mPos;
        }
        const std::string_view name = mText.substr(start, mPos - start);
        // A string prefix (b"", r"", f"") is a form the targets never write.
        if (mLanguage == Language::Python && (At(mPos) == '"' || At(mPos) == '\'')) {
            Fail(start, "a string literal with a prefix");
            return;
        }
        // A name that is defined: "name = " in Python, "type *name = " or "type name = "
        // in C. The name must not be a keyword.
        std::size_t after = mPos;
        while (At(after) == ' ') {
            ++after;
        }
        // Only a keyword followed by spaces and a single '=' fails; "==" is a comparison and
        // passes, and tabs before the '=' are not skipped.
        if (At(after) == '=' && At(after + 1) != '=' && IsKeyword(mLanguage, name)) {
            Fail(start, "the keyword \"" + std::string(name) + "\" used as a name");
        }
        // C guarantees only 63 significant initial characters for an internal name.
        if (mLanguage == Language::C && name.size() > 63) {
            Fail(start, "a name longer than C reads");
        }
    }

    void Literal(char quote) {
        const std::size_t start = mPos++;
        const bool c = mLanguage == Language::C;
        std::size_t characters = 0;
        while (true) {
            if (mPos >= mText.size() || mText[mPos] == '\n' || mText[mPos] == '\r') {
                Fail(start, "a literal that is not closed on its line");
                return;
            }
            const char ch = mText[mPos];
            const auto u = static_cast<unsigned char>(ch);
            if (ch == quote) {
                ++mPos;
                break;
            }
            // Each escape or code point counts once, so a C character literal like '\n' or 'é'
            // counts 1.
            ++characters;
            // A raw tab or DEL inside a literal fails too; they must be escaped.
            if (u < 0x20 || u == 0x7F) {
                Fail(mPos, "a control character inside a literal");
                return;
            }
            if (ch != '\\') {
                std::size_t length = 1;
                // Only the length is needed: a multibyte character is stepped over whole, and the
                // text is already known to be valid UTF-8.
                utf8::Decode(mText, mPos, length);
                mPos += length;
                continue;
            }
            if (!Escape()) {
                return;
            }
        }
        if (c && quote == '\'' && characters != 1) {
            Fail(start, "a character literal that is not one character");
        }
    }

    // At a backslash inside a literal.
    bool Escape() {
        const std::size_t start = mPos;
        const char e = At(mPos + 1);
        // The backslash and the escape letter are passed together; each branch below then reads
        // any digits from mPos.
        mPos += 2;
        if (std::string_view("\\'\"abfnrtv").find(e) != std::string_view::npos && e != '\0') {
            return true;
        }
        // In Python "\?" falls through to the unknown-escape failure.
        if (e == '?' && mLanguage == Language::C) {
            return true;
        }
        if (e >= '0' && e <= '7') {
            // Octal takes up to three digits in all: "\1234" is \123 followed by the character 4.
            for (int i = 0; i < 2 && At(mPos) >= '0' && At(mPos) <= '7'; ++i) {
                ++mPos;
            }
            return true;
        }
        const auto hex = [&](std::size_t count) {
            for (std::size_t i = 0; i < count; ++i) {
                if (!IsHex(At(mPos))) {
                    Fail(start, "an escape with too few hexadecimal digits");
                    return false;
                }
                ++mPos;
            }
            return true;
        };
        if (e == 'x') {
            if (mLanguage == Language::Python) {
                return hex(2);
            }
            // C reads every hexadecimal digit that follows: the targets write octal.
            Fail(start, "a hexadecimal escape in C");
            return false;
        }
        if (e == 'u') {
            return hex(4);
        }
        if (e == 'U') {
            return hex(8);
        }
        Fail(start, "an escape the language does not know");
        return false;
    }

    Language mLanguage;
    std::string_view mText;
    std::size_t mPos = 0;
    std::vector<std::pair<char, std::size_t>> mOpen;
    CheckResult mResult;
};

} // namespace

CheckResult CheckProgram(Language language, std::string_view program) {
    return Checker(language, program).Run();
}

} // namespace vellorin::targets
