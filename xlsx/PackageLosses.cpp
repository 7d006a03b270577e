#include "PackageLosses.h"

#include "LossKinds.h"
#include "XlsxError.h"
#include "XmlTree.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>

namespace vellorin::xlsx {
namespace {

// One more of `kind`, at `place` when there is one.
void Note(LossReport& losses, std::string_view kind, std::string place) {
    LossEntry entry{std::string(kind), 1, {}, false};
    if (!place.empty()) {
        entry.Places.push_back(std::move(place));
    }
    losses.Add(entry);
}

// Calls `visit` on every element below `node`, depth first, in document order.
template <typename Visit> void ForEachDescendant(const XmlNode& node, const Visit& visit) {
    for (const XmlNode& child : node.Children) {
        visit(child);
        ForEachDescendant(child, visit);
    }
}

std::string_view KindOfRule(std::string_view type) {
    if (type == "dataBar") {
        return "data-bars";
    }
    if (type == "colorScale") {
        return "colour-scales";
    }
    if (type == "iconSet") {
        return "icon-sets";
    }
    return {};
}

// The first range of a space-separated list of references: "B2:B9 D2" gives "B2:B9".
std::string FirstRange(std::string_view sqref) {
    const std::size_t begin = sqref.find_first_not_of(' ');
    if (begin == std::string_view::npos) {
        return {};
    }
    const std::size_t end = sqref.find(' ', begin);
    return std::string(sqref.substr(begin, end == std::string_view::npos ? end : end - begin));
}

// The text of the child element `name` (any prefix), or empty.
std::string ChildText(const XmlNode& node, std::string_view name) {
    const XmlNode* child = node.Child(name);
    return child ? child->Text : std::string();
}

// A part's root element, or nullptr when the part is missing or not well-formed XML.
std::optional<XmlNode> ReadPart(const Package& package, const std::string& part) {
    if (!package.Has(part)) {
        return std::nullopt;
    }
    try {
        return ParseXmlTree(package.Read(part), part);
    } catch (const XlsxError&) {
        return std::nullopt;
    }
}

// The cell at the top left of a drawing anchor: its <from> position is 0-based.
std::string AnchorCell(const XmlNode& anchor) {
    const XmlNode* from = anchor.Child("from");
    if (!from) {
        return {};
    }
    const auto position = [from](std::string_view name) -> std::int64_t {
        const std::string text = ChildText(*from, name);
        std::int64_t value = 0;
        for (const char c : text) {
            if (c < '0' || c > '9' || value > 100'000'000) {
                return -1;
            }
            value = value * 10 + (c - '0');
        }
        return text.empty() ? -1 : value;
    };
    const std::int64_t row = position("row");
    const std::int64_t col = position("col");
    return row < 0 || col < 0 ? std::string() : loss::CellName(row + 1, col + 1);
}

void NoteDrawing(const XmlNode& drawing, LossReport& losses) {
    for (const XmlNode& anchor : drawing.Children) {
        const std::string cell = AnchorCell(anchor);
        ForEachDescendant(anchor, [&](const XmlNode& node) {
            if (node.Name == "chart" && node.Attribute("id")) {
                Note(losses, "charts", cell);
            } else if (node.Name == "pic") {
                Note(losses, "images", cell);
            }
        });
    }
}

} // namespace

void NoteWorksheetLosses(const XmlNode& root, LossReport& losses) {
    // Rules that a main rule's extension refers to are the same rule drawn again.
    std::set<std::string> extendedRules;
    for (const XmlNode* block : root.ChildrenNamed("conditionalFormatting")) {
        const std::string range = FirstRange(block->AttributeOr("sqref", ""));
        for (const XmlNode* rule : block->ChildrenNamed("cfRule")) {
            ForEachDescendant(*rule, [&](const XmlNode& node) {
                if (node.Name == "id") {
                    extendedRules.insert(node.Text);
                }
            });
            const std::string_view kind = KindOfRule(rule->AttributeOr("type", ""));
            if (!kind.empty()) {
                Note(losses, kind, range);
            }
        }
    }
    const XmlNode* extensions = root.Child("extLst");
    if (!extensions) {
        return;
    }
    ForEachDescendant(*extensions, [&](const XmlNode& node) {
        if (node.Name == "conditionalFormatting") {
            const std::string range = FirstRange(ChildText(node, "sqref"));
            for (const XmlNode* rule : node.ChildrenNamed("cfRule")) {
                const std::string_view kind = KindOfRule(rule->AttributeOr("type", ""));
                if (!kind.empty() &&
                    !extendedRules.count(std::string(rule->AttributeOr("id", "")))) {
                    Note(losses, kind, range);
                }
            }
        } else if (node.Name == "sparkline") {
            Note(losses, "sparklines", FirstRange(ChildText(node, "sqref")));
        }
    });
}

void NoteRelatedLosses(const Package& package, const RelationshipMap& relationships,
                       LossReport& losses) {
    for (const auto& [id, relationship] : relationships) {
        if (relationship.External) {
            continue;
        }
        const std::string& type = relationship.Type;
        if (EndsWith(type, "/drawing")) {
            if (const auto drawing = ReadPart(package, relationship.Target)) {
                NoteDrawing(*drawing, losses);
            }
        } else if (EndsWith(type, "/table")) {
            if (const auto table = ReadPart(package, relationship.Target)) {
                Note(losses, "tables", std::string(table->AttributeOr("ref", "")));
            }
        } else if (EndsWith(type, "/pivotTable")) {
            if (const auto pivot = ReadPart(package, relationship.Target)) {
                const XmlNode* location = pivot->Child("location");
                Note(losses, "pivot-tables",
                     location ? std::string(location->AttributeOr("ref", "")) : "");
            }
        } else if (EndsWith(type, "/threadedComment")) {
            if (const auto thread = ReadPart(package, relationship.Target)) {
                for (const XmlNode* comment : thread->ChildrenNamed("threadedComment")) {
                    if (!comment->Attribute("parentId")) { // replies belong to their thread
                        Note(losses, "threaded-comments",
                             std::string(comment->AttributeOr("ref", "")));
                    }
                }
            }
        }
    }
}

bool RefersToSheet(std::string_view formula, std::string_view sheet) {
    if (sheet.empty()) {
        return false;
    }
    // Quoted, with its apostrophes doubled, or plain after a character no name holds.
    std::string quoted = "'";
    for (char c : sheet) {
        quoted += c;
        if (c == '\'') {
            quoted += c;
        }
    }
    quoted += "'!";
    if (formula.find(quoted) != std::string_view::npos) {
        return true;
    }
    const std::string plain = std::string(sheet) + "!";
    for (std::size_t at = formula.find(plain); at != std::string_view::npos;
         at = formula.find(plain, at + 1)) {
        const char before = at == 0 ? '=' : formula[at - 1];
        const bool partOfAnother =
            (before >= 'A' && before <= 'Z') || (before >= 'a' && before <= 'z') ||
            (before >= '0' && before <= '9') || before == '_' || before == '.' || before == '\'' ||
            before == ']' || static_cast<unsigned char>(before) >= 0x80;
        if (!partOfAnother) {
            return true;
        }
    }
    return false;
}

void NoteWorkbookNames(const std::vector<std::pair<std::string, std::string>>& names,
                       std::string_view sheet, LossReport& losses) {
    LossEntry entry{"named-ranges", 0, {}, false};
    for (const auto& [name, formula] : names) {
        if (RefersToSheet(formula, sheet)) {
            ++entry.Count;
            if (entry.Places.size() < MaxLossPlaces) {
                entry.Places.push_back(name);
            } else {
                entry.More = true;
            }
        }
    }
    losses.Add(entry);
}

} // namespace vellorin::xlsx
