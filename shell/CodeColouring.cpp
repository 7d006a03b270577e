#include "CodeColouring.h"

#include <QColor>
#include <QFont>
#include <QSet>

namespace vellorin::CodeColouring {

namespace {

bool IsLineEnd(QChar c) {
    return c == QChar::LineSeparator || c == u'\n' || c == QChar::ParagraphSeparator;
}

bool IsWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

bool IsKeyword(QStringView word) {
    // The statements the generator writes, and what a user adds around them.
    static const QSet<QString> keywords = [] {
        QSet<QString> set;
        for (const char* word :
             {"and",    "as",     "boolean",  "byref",  "byval", "call",    "case",    "const",
              "dim",    "do",     "double",   "each",   "else",  "elseif",  "end",     "exit",
              "false",  "for",    "function", "if",     "in",    "integer", "loop",    "me",
              "mod",    "new",    "next",     "nil",    "not",   "or",      "private", "public",
              "return", "select", "self",     "static", "step",  "string",  "sub",     "then",
              "to",     "true",   "until",    "var",    "wend",  "while"}) {
            set.insert(QString::fromLatin1(word));
        }
        return set;
    }();
    return word.size() <= 8 && keywords.contains(word.toString().toLower());
}

} // namespace

QList<Span> Scan(QStringView text) {
    QList<Span> spans;
    const int size = static_cast<int>(text.size());
    int i = 0;
    while (i < size) {
        const QChar c = text[i];
        if (c == u'\'') {
            int end = i;
            while (end < size && !IsLineEnd(text[end])) {
                ++end;
            }
            spans.append({i, end - i, Token::Comment});
            i = end;
        } else if (c == u'"') {
            // A doubled quote stands for one quote inside the literal.
            int end = i + 1;
            while (end < size && !IsLineEnd(text[end])) {
                if (text[end] == u'"') {
                    if (end + 1 < size && text[end + 1] == u'"') {
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
            spans.append({i, end - i, Token::String});
            i = end;
        } else if (c.isDigit() || (c == u'-' && i + 1 < size && text[i + 1].isDigit() &&
                                   (i == 0 || !IsWordChar(text[i - 1])))) {
            int end = i + 1;
            while (end < size && (text[end].isDigit() || text[end] == u'.')) {
                ++end;
            }
            spans.append({i, end - i, Token::Number});
            i = end;
        } else if (IsWordChar(c)) {
            // A word is coloured whole or not at all: digits inside a name stay plain.
            int end = i + 1;
            while (end < size && IsWordChar(text[end])) {
                ++end;
            }
            if (IsKeyword(text.mid(i, end - i))) {
                spans.append({i, end - i, Token::Keyword});
            }
            i = end;
        } else {
            ++i;
        }
    }
    return spans;
}

QTextCharFormat FormatFor(Token kind) {
    QTextCharFormat format;
    switch (kind) {
    case Token::Keyword:
        format.setForeground(QColor(0, 0, 128));
        format.setFontWeight(QFont::Bold);
        break;
    case Token::String:
        format.setForeground(QColor(163, 21, 21));
        break;
    case Token::Comment:
        format.setForeground(QColor(0, 112, 0));
        format.setFontItalic(true);
        break;
    case Token::Number:
        format.setForeground(QColor(128, 0, 128));
        break;
    }
    return format;
}

QList<QTextLayout::FormatRange> Formats(QStringView text) {
    static const QTextCharFormat formats[] = {FormatFor(Token::Keyword), FormatFor(Token::String),
                                              FormatFor(Token::Comment), FormatFor(Token::Number)};
    QList<QTextLayout::FormatRange> ranges;
    const QList<Span> spans = Scan(text);
    ranges.reserve(spans.size());
    for (const Span& span : spans) {
        ranges.append({span.Start, span.Length, formats[static_cast<int>(span.Kind)]});
    }
    return ranges;
}

} // namespace vellorin::CodeColouring
