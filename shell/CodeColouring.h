#pragma once
// The colours of the generated language: keywords, string literals, comments and
// numbers, chosen to read well on the code area's pale yellow with its blue text.

#include <QList>
#include <QString>
#include <QTextLayout>

namespace vellorin::CodeColouring {

enum class Token { Keyword, String, Comment, Number };

struct Span {
    int Start = 0;
    int Length = 0;
    Token Kind = Token::Keyword;
    friend bool operator==(const Span&, const Span&) = default;
};

// The coloured spans of one block of text. Lines inside it are separated by line
// separators (U+2028); a string or a comment never runs past the end of its line.
QList<Span> Scan(QStringView text);

QTextCharFormat FormatFor(Token kind);

// The spans as formats for a text layout.
QList<QTextLayout::FormatRange> Formats(QStringView text);

} // namespace vellorin::CodeColouring
