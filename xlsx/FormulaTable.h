#pragma once
// Structured references (Table1[Col], Table1[[#This Row],[Col]], [@Col] ...) rewritten as the
// plain ranges they denote: the 2003 format has no tables, so Excel writes ranges there.
// Internal to the xlsx library.

#include "FormulaReference.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace vellorin::xlsx::formula {

// `bracket` is the position of the "[" that opens the reference in `text`; `tableName` is the
// name written before it, empty for an unqualified reference inside a table. On success the
// R1C1 text is appended to `out` and the position after the closing "]" comes back; otherwise
// `out` is untouched and std::string_view::npos comes back.
std::size_t TranslateStructuredReference(std::string_view text, std::size_t bracket,
                                         std::string_view tableName, const Origin& origin,
                                         const FormulaContext& context, std::string& out);

// The position after the bracket group that opens at `bracket` (nested brackets and '
// escapes included), or text.size() when it never closes.
std::size_t SkipBracketGroup(std::string_view text, std::size_t bracket);

} // namespace vellorin::xlsx::formula
