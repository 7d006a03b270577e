#include "Relationships.h"

#include "TextOut.h"
#include "XlsxError.h"
#include "XmlTree.h"

#include <vector>

namespace vellorin::xlsx {

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string ResolvePartName(std::string_view sourcePart, std::string_view target,
                            const std::string& fileName) {
    std::vector<std::string> segments;
    if (!target.empty() && target.front() == '/') {
        target.remove_prefix(1);
    } else {
        const std::size_t slash = sourcePart.rfind('/');
        std::string_view folder =
            slash == std::string_view::npos ? std::string_view() : sourcePart.substr(0, slash);
        while (!folder.empty()) {
            const std::size_t next = folder.find('/');
            segments.emplace_back(folder.substr(0, next));
            folder = next == std::string_view::npos ? std::string_view() : folder.substr(next + 1);
        }
    }
    while (!target.empty()) {
        const std::size_t next = target.find('/');
        const std::string_view segment = target.substr(0, next);
        target = next == std::string_view::npos ? std::string_view() : target.substr(next + 1);
        if (segment == "..") {
            if (segments.empty()) {
                throw XlsxError(fileName + ": a relationship points outside the package");
            }
            segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.emplace_back(segment);
        }
    }
    std::string part;
    for (const std::string& segment : segments) {
        if (!part.empty()) {
            part += '/';
        }
        part += segment;
    }
    return part;
}

RelationshipMap ReadRelationships(const Package& package, std::string_view sourcePart) {
    std::string relsPart;
    const std::size_t slash = sourcePart.rfind('/');
    if (sourcePart.empty()) {
        relsPart = "_rels/.rels";
    } else if (slash == std::string_view::npos) {
        relsPart = "_rels/" + std::string(sourcePart) + ".rels";
    } else {
        relsPart = std::string(sourcePart.substr(0, slash)) + "/_rels/" +
                   std::string(sourcePart.substr(slash + 1)) + ".rels";
    }
    RelationshipMap map;
    if (!package.Has(relsPart)) {
        return map;
    }
    const XmlNode root = ParseXmlTree(package.Read(relsPart), relsPart);
    for (const XmlNode* node : root.ChildrenNamed("Relationship")) {
        Relationship relationship;
        relationship.Type = std::string(node->AttributeOr("Type", ""));
        relationship.External = node->AttributeOr("TargetMode", "") == "External";
        const std::string_view target = node->AttributeOr("Target", "");
        relationship.Target = relationship.External
                                  ? std::string(target)
                                  : ResolvePartName(sourcePart, target, package.FileName());
        map.emplace(std::string(node->AttributeOr("Id", "")), std::move(relationship));
    }
    return map;
}

std::vector<FormulaTable>
ReadTables(const Package& package, const RelationshipMap&, std::size_t sheetCount,
           const std::function<std::pair<std::string, std::string>(std::size_t)>& sheet) {
    std::vector<FormulaTable> tables;
    for (std::size_t k = 0; k < sheetCount; ++k) {
        const auto [part, name] = sheet(k);
        for (const auto& [id, relationship] : ReadRelationships(package, part)) {
            if (!EndsWith(relationship.Type, "/table") || relationship.External ||
                !package.Has(relationship.Target)) {
                continue;
            }
            const XmlNode table =
                ParseXmlTree(package.Read(relationship.Target), relationship.Target);
            FormulaTable entry;
            entry.Name =
                std::string(table.AttributeOr("displayName", table.AttributeOr("name", "")));
            entry.SheetName = name;
            const std::string_view ref = table.AttributeOr("ref", "");
            const std::size_t colon = ref.find(':');
            if (colon == std::string_view::npos ||
                !ParseCellReference(ref.substr(0, colon), entry.FirstRow, entry.FirstCol) ||
                !ParseCellReference(ref.substr(colon + 1), entry.LastRow, entry.LastCol)) {
                continue;
            }
            entry.HeaderRows = table.AttributeOr("headerRowCount", "1") == "0" ? 0 : 1;
            entry.TotalsRows = table.AttributeOr("totalsRowCount", "0") == "0" ? 0 : 1;
            if (const XmlNode* columns = table.Child("tableColumns")) {
                for (const XmlNode* column : columns->ChildrenNamed("tableColumn")) {
                    entry.Columns.emplace_back(column->AttributeOr("name", ""));
                }
            }
            tables.push_back(std::move(entry));
        }
    }
    return tables;
}

void ReadComments(const Package& package, const std::string& part,
                  std::map<std::pair<std::int64_t, std::int64_t>, SheetComment>& comments) {
    if (!package.Has(part)) {
        return;
    }
    const XmlNode root = ParseXmlTree(package.Read(part), part);
    std::vector<std::string> authors;
    if (const XmlNode* list = root.Child("authors")) {
        for (const XmlNode* author : list->ChildrenNamed("author")) {
            authors.push_back(author->Text);
        }
    }
    const XmlNode* list = root.Child("commentList");
    if (!list) {
        return;
    }
    for (const XmlNode* comment : list->ChildrenNamed("comment")) {
        std::int64_t row = 0;
        std::int64_t col = 0;
        if (!ParseCellReference(comment->AttributeOr("ref", ""), row, col)) {
            continue;
        }
        SheetComment entry;
        const std::string_view authorId = comment->AttributeOr("authorId", "");
        std::size_t author = 0;
        for (char c : authorId) {
            author = c >= '0' && c <= '9' && author < 1000000
                         ? author * 10 + static_cast<std::size_t>(c - '0')
                         : author;
        }
        if (author < authors.size()) {
            entry.Author = authors[author];
        }
        if (const XmlNode* text = comment->Child("text")) {
            // Only the text runs count: whitespace between elements is layout, not content.
            std::vector<const XmlNode*> stack{text};
            while (!stack.empty()) {
                const XmlNode* node = stack.back();
                stack.pop_back();
                if (node->Name == "t") {
                    entry.Text += node->Text;
                    continue;
                }
                if (node->Name == "rPh") {
                    continue;
                }
                for (auto it = node->Children.rbegin(); it != node->Children.rend(); ++it) {
                    stack.push_back(&*it);
                }
            }
        }
        entry.Text = DecodedEscapes(entry.Text);
        comments[{row, col}] = std::move(entry);
    }
}

} // namespace vellorin::xlsx
