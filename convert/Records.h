#pragma once
// The five record types of a parsed worksheet. Text fields hold at most their byte
// capacity; AssignCapped is the one place that cuts a value to it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellorin {

// Stores the first `capacity` bytes of `value` in `field`, never splitting a UTF-8
// sequence: a sequence that would be cut is left out whole. Bytes that are not valid
// UTF-8 count as one byte each.
void AssignCapped(std::string& field, std::string_view value, std::size_t capacity);
// The part of `value` that AssignCapped stores.
std::string_view CappedPrefix(std::string_view value, std::size_t capacity);

struct structCell {
    static constexpr std::size_t TypeCapacity = 20;
    static constexpr std::size_t DataCapacity = 2000;
    static constexpr std::size_t FormulaCapacity = 2000;
    static constexpr std::size_t StyleCapacity = 60;

    std::int64_t Row = 0;
    std::int64_t Col = 0;
    std::string Type;
    std::int64_t MergeAcross = 0;
    std::string Data;
    std::string Formula;
    std::string Style;
    std::int64_t MergeDown = 0;

    bool operator==(const structCell&) const = default;
};

struct structStyle {
    static constexpr std::size_t NameCapacity = 30;
    static constexpr std::size_t HorizCapacity = 10;
    static constexpr std::size_t VertCapacity = 10;
    static constexpr std::size_t BoldCapacity = 1;
    static constexpr std::size_t BordersCapacity = 25;
    static constexpr std::size_t IntColorCapacity = 25;
    static constexpr std::size_t NumFormatCapacity = 128;
    static constexpr std::size_t NewNameCapacity = 30;

    std::string Name;
    std::string Horiz;
    std::string Vert;
    std::string Bold;
    std::string Borders;
    std::string IntColor;
    std::string NumFormat;
    std::string NewName;

    bool operator==(const structStyle&) const = default;
};

struct structColumn {
    std::int64_t Col = 0;
    std::int64_t Width = 0;
    std::int64_t Span = 0;

    bool operator==(const structColumn&) const = default;
};

struct structConFormat {
    static constexpr std::size_t RangeCapacity = 100;

    std::string Range;

    bool operator==(const structConFormat&) const = default;
};

struct structCond {
    static constexpr std::size_t ValueCapacity = 100;
    static constexpr std::size_t BackcolorCapacity = 20;

    std::int64_t ConFormatIndex = 0;
    std::int64_t Qualifier = 0;
    std::string Value1;
    std::string Value2;
    std::string Backcolor;
    bool Bold = false;
    bool BorderTop = false;
    bool BorderBottom = false;
    bool BorderLeft = false;
    bool BorderRight = false;

    bool operator==(const structCond&) const = default;
};

// The largest column number a worksheet can have.
inline constexpr std::int64_t MaxWorksheetColumn = 16384;

} // namespace vellorin
