#pragma once
// What the generated source of one worksheet does not rebuild: one entry per kind of lost
// content, with how many and where. Read from the same worksheet and styles texts that a
// TWorksheet parses, in one pass over each; no Qt, no XML parser.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellorin {

// One kind of lost content. `Places` names at most MaxLossPlaces of them, in document
// order: cells in A1 form ("B3"), whole rows or columns ("4:4", "C:C"), or a short word
// for what has no cell (a name, "zoom 100"). A cut value's place carries its full length
// in bytes ("B3 (2500 bytes)"). `Count` counts what the kind counts (cells, styles, rows,
// ...), so it need not equal the number of places; `More` says that places were left out.
struct LossEntry {
    std::string Kind;
    std::int64_t Count = 0;
    std::vector<std::string> Places;
    bool More = false;

    bool operator==(const LossEntry&) const = default;
};

inline constexpr std::size_t MaxLossPlaces = 5;

// Every kind, in the order a report lists them. The last nine are what an .xlsx package
// can hold that has no place in the 2003 text; only its reader knows of them.
const std::vector<std::string_view>& LossKinds();

class LossReport {
public:
    // The report of a worksheet text (from "<Worksheet " through "</Worksheet>") and the
    // workbook's styles text, as ScanWorkbook cut them.
    static LossReport Compute(std::string_view sheet, std::string_view styleSheet);

    // Adds an entry from the caller, such as the charts an .xlsx package held. An entry
    // of a kind already present adds its count and its places; places beyond
    // MaxLossPlaces are left out and set More. Entries with a count of 0 or less are ignored.
    void Add(const LossEntry& entry);
    // Adds every entry of another report.
    void Add(const LossReport& other);

    // In the order of LossKinds(); kinds that list does not know come last, in the order
    // they were added.
    const std::vector<LossEntry>& Entries() const { return mEntries; }
    bool Empty() const { return mEntries.empty(); }

    // One line per entry: KIND, tab, COUNT, tab, WHERE; each line ends with "\n". WHERE
    // joins the places with ", " and ends with ", ..." when More is set. Empty text when
    // nothing is lost.
    std::string Lines() const;

    // One line for people: "comments (3), fonts (2 styles)"; empty when nothing is lost.
    std::string Summary() const;

    // The places of an entry as Lines() writes them; tabs and line breaks inside a place
    // become spaces.
    static std::string Where(const LossEntry& entry);
    // What an entry counts, when it is not cells: "styles", "rows", ... ; empty for cells.
    static std::string_view UnitOf(std::string_view kind);
    // The count with its unit: "3", "1 style", "2 styles".
    static std::string CountText(const LossEntry& entry);

private:
    std::vector<LossEntry> mEntries;
};

} // namespace vellorin
