#pragma once
// A deliberately literal model of the worksheet conversion: 1-based positions,
// case-insensitive searches from the start of freshly copied texts, every step done
// the slow and obvious way. It exists to be compared with the fast engine, so it
// shares no code with it; only the record types are the engine's own.

#include "Records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vellorin::reference {

struct ScanResult {
    std::string RawFileText;
    std::vector<std::string> Sheets;
    std::vector<std::string> SheetNames;
    std::string RawStyles;
};

// The five record lists of one parse.
struct Lists {
    std::vector<structCell> Cells;
    std::vector<structStyle> Styles;
    std::vector<structColumn> Cols;
    std::vector<structConFormat> ConFormats;
    std::vector<structCond> Conditions;
};

struct ConvertResult {
    Lists Records;
    std::string Source;
};

std::string Normalise(const std::string& text);
std::string DisplayName(const std::string& sheet);
ScanResult Scan(const std::string& text);

// The ways a caller can drive one converter before reading SourceCode.
enum class Sequence {
    StylesThenSheet, // Convert (Reset, StyleSheet, Sheet): what every caller does, one parse
    SheetThenStyles, // Reset, Sheet, StyleSheet: one parse as well
    SheetTwice,      // Reset, StyleSheet, Sheet, Sheet: the second parse appends
};

ConvertResult Convert(const std::string& sheetText, const std::string& stylesText,
                      Sequence sequence = Sequence::StylesThenSheet);

// The generated source of given lists (line end "\n").
std::string RenderSource(const Lists& lists);

// The generated name of a style ID in the given styles list, or the ID itself.
std::string StyleNewName(const std::vector<structStyle>& styles, const std::string& id);

// Stores at most `capacity` bytes of `value`, never splitting a UTF-8 sequence.
std::string CutToCapacity(const std::string& value, std::size_t capacity);

// Optional sign, digits, optional point and digits; truncated, clamped; 0 when none.
std::int64_t NumberAtStart(const std::string& text);

} // namespace vellorin::reference
