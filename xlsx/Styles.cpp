#include "Styles.h"

#include "NumberFormat.h"
#include "StyleParts.h"
#include "TextOut.h"
#include "XmlEscape.h"

#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <set>

namespace vellorin::xlsx {

namespace {

// The six parts of a 2003 style, in the order Excel writes them.
enum Group : std::size_t {
    AlignmentPart,
    BordersPart,
    FontPart,
    InteriorPart,
    NumberFormatPart,
    ProtectionPart
};
constexpr std::array<std::string_view, 6> applyNames = {"applyAlignment",    "applyBorder",
                                                        "applyFont",         "applyFill",
                                                        "applyNumberFormat", "applyProtection"};
using Groups = std::array<std::string, 6>;

std::optional<std::size_t> ParseIndex(std::optional<std::string_view> text) {
    if (!text) {
        return std::nullopt;
    }
    std::size_t value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<bool> ApplyFlag(const XmlNode& xf, Group group) {
    auto value = xf.Attribute(applyNames[group]);
    if (!value) {
        return std::nullopt;
    }
    return *value == "1" || *value == "true";
}

std::vector<const XmlNode*> ListOf(const XmlNode& root, std::string_view list,
                                   std::string_view item) {
    const XmlNode* parent = root.Child(list);
    return parent == nullptr ? std::vector<const XmlNode*>() : parent->ChildrenNamed(item);
}

// The style sheet's parts, looked up by index with Excel's fallback to the first entry.
struct Sheet {
    std::vector<const XmlNode*> Fonts, Fills, Borders, StyleXfs, CellXfs, Dxfs;
    std::map<long long, std::string> NumberFormats;
    ColourPalette Palette;
    ThemeFonts Typefaces;

    const XmlNode* Item(const std::vector<const XmlNode*>& list, const XmlNode& xf,
                        std::string_view attribute) const {
        const std::size_t index = ParseIndex(xf.Attribute(attribute)).value_or(0);
        if (index < list.size()) {
            return list[index];
        }
        return list.empty() ? nullptr : list.front();
    }

    long long NumberFormatId(const XmlNode& xf) const {
        long long id = 0;
        const std::string_view text = xf.AttributeOr("numFmtId", "0");
        std::from_chars(text.data(), text.data() + text.size(), id);
        return id;
    }

    Groups GroupsOf(const XmlNode& xf) const {
        Groups groups;
        groups[AlignmentPart] = AlignmentElement(xf.Child("alignment"));
        groups[BordersPart] = BordersElement(Item(Borders, xf, "borderId"), Palette);
        groups[FontPart] = FontElement(Item(Fonts, xf, "fontId"), Palette, Typefaces);
        groups[InteriorPart] = InteriorElement(Item(Fills, xf, "fillId"), Palette);
        groups[NumberFormatPart] =
            NumberFormatElement(NumberFormatText(NumberFormatId(xf), NumberFormats));
        groups[ProtectionPart] = ProtectionElement(xf.Child("protection"));
        return groups;
    }
};

std::string StyleElement(std::string_view id, std::string_view name, std::string_view parent,
                         const std::string& body) {
    std::string out = "<Style ss:ID=\"";
    AppendXmlEscaped(out, id, XmlEscaping::StyleAttribute);
    out += '"';
    if (!name.empty()) {
        out += " ss:Name=\"";
        AppendXmlEscaped(out, name, XmlEscaping::StyleAttribute);
        out += '"';
    }
    if (!parent.empty()) {
        out += " ss:Parent=\"";
        AppendXmlEscaped(out, parent, XmlEscaping::StyleAttribute);
        out += '"';
    }
    if (body.empty()) {
        return out + "/>";
    }
    return out + ">" + body + "</Style>";
}

std::string StyleId(std::size_t number) {
    return "s" + std::to_string(number);
}

std::string Assemble(const StyleTable& table, const std::vector<bool>& cellUsed) {
    // Formats written alike share one style, so what counts is the ids in use.
    std::set<std::string_view> usedIds;
    std::vector<bool> namedUsed(table.NamedStyleElements.size(), false);
    for (std::size_t i = 0; i < cellUsed.size(); ++i) {
        if (!cellUsed[i]) {
            continue;
        }
        usedIds.insert(table.CellStyleIds[i]);
        if (table.CellStyleParents[i] < namedUsed.size()) {
            namedUsed[table.CellStyleParents[i]] = true;
        }
    }
    auto cellElement = [&](std::size_t i) {
        const std::string& element = table.CellStyleElements[i];
        return !element.empty() && usedIds.count(table.CellStyleIds[i]) != 0 ? element
                                                                             : std::string();
    };
    std::string out = "<Styles>" + table.DefaultStyleElement;
    // Excel writes styles in the order of their numbers: the first cell format (s15) when it
    // stands alone, then the named styles, then the other cell formats.
    const bool firstCellEarly = !table.CellStyleParents.empty() &&
                                table.CellStyleParents[0] >= table.NamedStyleElements.size();
    if (firstCellEarly) {
        out += cellElement(0);
    }
    for (std::size_t k = 0; k < namedUsed.size(); ++k) {
        if (namedUsed[k]) {
            out += table.NamedStyleElements[k];
        }
    }
    for (std::size_t i = firstCellEarly ? 1 : 0; i < table.CellStyleElements.size(); ++i) {
        out += cellElement(i);
    }
    return out + "</Styles>";
}

// What Excel reads for a package without a style sheet: the Normal style in Calibri 11 and
// one cell format based on it.
constexpr std::string_view BuiltInStyleSheet =
    "<styleSheet><fonts><font><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/>"
    "<family val=\"2\"/><scheme val=\"minor\"/></font></fonts>"
    "<fills><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
    "<cellStyles><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

// Named styles by cellStyleXfs index (empty where unnamed); `normal` is set to the one
// with builtinId 0.
std::vector<std::string> StyleNames(const XmlNode& root, const Sheet& sheet, std::size_t& normal) {
    std::vector<std::string> names(sheet.StyleXfs.size());
    std::optional<std::size_t> normalIndex;
    for (const XmlNode* style : ListOf(root, "cellStyles", "cellStyle")) {
        auto index = ParseIndex(style->Attribute("xfId"));
        if (!index || *index >= names.size()) {
            continue;
        }
        if (style->AttributeOr("builtinId", "") == "0" && !normalIndex) {
            normalIndex = *index;
        }
        if (names[*index].empty()) {
            names[*index] = std::string(style->AttributeOr("name", ""));
        }
    }
    normal = normalIndex.value_or(0);
    return names;
}

// The default style has all six parts; returns them.
Groups TranslateDefaultStyle(const Sheet& sheet, const XmlNode& normalXf, StyleTable& table) {
    const Groups defaultGroups = sheet.GroupsOf(normalXf);
    std::string defaultBody;
    for (const std::string& group : defaultGroups) {
        defaultBody += group;
    }
    table.DefaultStyleElement = StyleElement("Default", "Normal", "", defaultBody);
    const XmlNode* defaultFont = sheet.Item(sheet.Fonts, normalXf, "fontId");
    if (std::string name = FontName(defaultFont, sheet.Typefaces); !name.empty()) {
        table.DefaultFontName = name;
    }
    table.DefaultFontSize = FontSize(defaultFont);
    return defaultGroups;
}

// The named styles other than Normal: their parts (Normal's where they do not apply their
// own) and their IDs, by cellStyleXfs index.
struct NamedStyles {
    std::vector<Groups> Parts;
    std::vector<std::string> Ids;
};

// Excel numbers styles after its internal list of formats: named style k is s(15+k),
// cell format i follows the named ones, and the first cell format is s15.
NamedStyles TranslateNamedStyles(const Sheet& sheet, const std::vector<std::string>& names,
                                 std::size_t normal, const Groups& defaultGroups,
                                 StyleTable& table) {
    NamedStyles result;
    std::vector<Groups>& namedGroups = result.Parts;
    std::vector<std::string>& namedIds = result.Ids;
    const std::size_t styleCount = std::max<std::size_t>(sheet.StyleXfs.size(), 1);
    const std::size_t cellCount = sheet.CellXfs.size();
    namedGroups.resize(sheet.StyleXfs.size());
    namedIds.resize(sheet.StyleXfs.size());
    table.NamedStyleElements.assign(sheet.StyleXfs.size(), std::string());
    for (std::size_t k = 0; k < sheet.StyleXfs.size(); ++k) {
        if (k == normal || names[k].empty()) {
            continue;
        }
        // A named style carries the parts it applies; the rest come from Normal.
        const Groups own = sheet.GroupsOf(*sheet.StyleXfs[k]);
        std::string body;
        for (std::size_t g = 0; g < own.size(); ++g) {
            const bool applies =
                ApplyFlag(*sheet.StyleXfs[k], static_cast<Group>(g)).value_or(true);
            namedGroups[k][g] = applies ? own[g] : defaultGroups[g];
            if (applies) {
                body += own[g];
            }
        }
        namedIds[k] = k == 0 ? StyleId(15 + styleCount + cellCount) : StyleId(15 + k);
        table.NamedStyleElements[k] = StyleElement(namedIds[k], names[k], "", body);
    }
    return result;
}

// One style per cell format that differs from the style it is based on.
void TranslateCellFormats(const Sheet& sheet, std::size_t normal, const Groups& defaultGroups,
                          const NamedStyles& namedStyles, StyleTable& table) {
    const std::size_t styleCount = std::max<std::size_t>(sheet.StyleXfs.size(), 1);
    const std::size_t cellCount = sheet.CellXfs.size();
    const std::vector<Groups>& namedGroups = namedStyles.Parts;
    const std::vector<std::string>& namedIds = namedStyles.Ids;
    table.CellStyleIds.assign(cellCount, std::string());
    table.IsDateTime.assign(cellCount, false);
    table.QuotePrefix.assign(cellCount, false);
    table.CellStyleElements.assign(cellCount, std::string());
    table.CellStyleParents.assign(cellCount, table.NamedStyleElements.size());
    table.CellFormats.assign(cellCount, StyleTable::CellFormat());
    for (const XmlNode* border : sheet.Borders) {
        table.BorderNodes.push_back(*border);
    }
    std::map<std::string, std::size_t> firstWithKey;
    for (std::size_t i = 0; i < cellCount; ++i) {
        const XmlNode& xf = *sheet.CellXfs[i];
        table.IsDateTime[i] = IsDateTimeFormat(sheet.NumberFormatId(xf), sheet.NumberFormats);
        const std::string_view quoted = xf.AttributeOr("quotePrefix", "0");
        table.QuotePrefix[i] = quoted == "1" || quoted == "true";
        std::size_t parent = ParseIndex(xf.Attribute("xfId")).value_or(normal);
        const bool named = parent < namedIds.size() && !namedIds[parent].empty();
        const Groups& inherited = named ? namedGroups[parent] : defaultGroups;
        // A cell format writes the parts it applies, and any that differ from its style
        // even where a writer left the apply flag out.
        const Groups own = sheet.GroupsOf(xf);
        StyleTable::CellFormat& format = table.CellFormats[i];
        std::string body;
        for (std::size_t g = 0; g < own.size(); ++g) {
            const bool written =
                ApplyFlag(xf, static_cast<Group>(g)).value_or(false) || own[g] != inherited[g];
            if (written) {
                body += own[g];
            }
            format.Parts.push_back(own[g]);
            format.Written.push_back(written);
        }
        format.BorderApplied = ApplyFlag(xf, BordersPart).value_or(false);
        format.InheritedBorders = inherited[BordersPart];
        format.ParentId = named ? namedIds[parent] : std::string();
        const std::size_t borderId = ParseIndex(xf.Attribute("borderId")).value_or(0);
        format.Border = borderId < sheet.Borders.size() ? borderId : 0;
        if (named) {
            table.CellStyleParents[i] = parent;
        }
        if (body.empty()) {
            table.CellStyleIds[i] = named ? namedIds[parent] : std::string();
            continue;
        }
        // Excel keeps one style for formats that would be written alike.
        const std::string key = (named ? namedIds[parent] : std::string()) + '\n' + body;
        if (auto [earlier, added] = firstWithKey.emplace(key, i); !added) {
            table.CellStyleIds[i] = table.CellStyleIds[earlier->second];
            continue;
        }
        table.CellStyleIds[i] = i == 0 ? StyleId(15) : StyleId(15 + styleCount - 1 + i);
        table.CellStyleElements[i] =
            StyleElement(table.CellStyleIds[i], "", named ? namedIds[parent] : "", body);
    }
}

} // namespace

StyleTable TranslateStyles(std::string_view stylesXml, std::string_view themeXml) {
    const XmlNode root =
        ParseXmlTree(stylesXml.empty() ? BuiltInStyleSheet : stylesXml, "xl/styles.xml");
    StyleTable table;
    Sheet sheet;
    std::optional<XmlNode> theme;
    if (!themeXml.empty()) {
        theme = ParseXmlTree(themeXml, "xl/theme/theme1.xml");
    }
    sheet.Palette = ReadColourPalette(&root, theme ? &*theme : nullptr);
    sheet.Typefaces = ReadThemeFonts(theme ? &*theme : nullptr);
    sheet.Fonts = ListOf(root, "fonts", "font");
    sheet.Fills = ListOf(root, "fills", "fill");
    sheet.Borders = ListOf(root, "borders", "border");
    sheet.StyleXfs = ListOf(root, "cellStyleXfs", "xf");
    sheet.CellXfs = ListOf(root, "cellXfs", "xf");
    sheet.Dxfs = ListOf(root, "dxfs", "dxf");
    for (const XmlNode* format : ListOf(root, "numFmts", "numFmt")) {
        auto id = ParseIndex(format->Attribute("numFmtId"));
        if (id && *id <= 0xFFFF) {
            sheet.NumberFormats.emplace(static_cast<long long>(*id),
                                        std::string(format->AttributeOr("formatCode", "")));
        }
    }

    std::size_t normal = 0;
    const std::vector<std::string> names = StyleNames(root, sheet, normal);
    const XmlNode emptyXf;
    const XmlNode& normalXf = normal < sheet.StyleXfs.size() ? *sheet.StyleXfs[normal] : emptyXf;
    const Groups defaultGroups = TranslateDefaultStyle(sheet, normalXf, table);
    const NamedStyles named = TranslateNamedStyles(sheet, names, normal, defaultGroups, table);
    TranslateCellFormats(sheet, normal, defaultGroups, named, table);

    table.DifferentialStyles.reserve(sheet.Dxfs.size());
    for (const XmlNode* dxf : sheet.Dxfs) {
        table.DifferentialStyles.push_back(DifferentialCss(*dxf, sheet.Palette));
    }

    std::vector<bool> all(sheet.CellXfs.size(), true);
    table.StylesElement = Assemble(table, all);
    table.Palette = std::move(sheet.Palette);
    return table;
}

std::string StylesElementFor(const StyleTable& table, const std::vector<std::size_t>& usedCellXfs) {
    std::vector<bool> used(table.CellStyleElements.size(), false);
    // Cells without a format use the first one.
    if (!used.empty()) {
        used[0] = true;
    }
    for (std::size_t index : usedCellXfs) {
        if (index < used.size()) {
            used[index] = true;
        }
    }
    return Assemble(table, used);
}

std::string ResolveColour(const XmlNode& colour, const StyleTable& table) {
    return ResolveColour(colour, table.Palette);
}

std::string MergedAreaStyle(const StyleTable& table, std::size_t anchorXf, std::size_t cornerXf,
                            std::string_view id) {
    const std::vector<StyleTable::CellFormat>& formats = table.CellFormats;
    if (anchorXf >= formats.size() || table.BorderNodes.empty()) {
        return {};
    }
    const StyleTable::CellFormat& anchor = formats[anchorXf];
    const StyleTable::CellFormat& corner = formats[cornerXf < formats.size() ? cornerXf : 0];
    // The anchor's border with the corner's right and bottom edges.
    XmlNode border = table.BorderNodes[anchor.Border];
    const auto isRightOrBottom = [](const XmlNode& edge) {
        return edge.Name == "right" || edge.Name == "end" || edge.Name == "bottom";
    };
    std::erase_if(border.Children, isRightOrBottom);
    for (const XmlNode& edge : table.BorderNodes[corner.Border].Children) {
        if (isRightOrBottom(edge)) {
            border.Children.push_back(edge);
        }
    }
    const std::string borders = BordersElement(&border, table.Palette);
    if (borders == anchor.Parts[BordersPart]) {
        return {};
    }
    std::string body;
    for (std::size_t g = 0; g < anchor.Parts.size(); ++g) {
        if (g == BordersPart) {
            if (anchor.BorderApplied || borders != anchor.InheritedBorders) {
                body += borders;
            }
        } else if (anchor.Written[g]) {
            body += anchor.Parts[g];
        }
    }
    return StyleElement(id, "", anchor.ParentId, body);
}

} // namespace vellorin::xlsx
