// Parent chains of any depth and parent cycles of any length: each style resolves to its
// own elements laid over its parent's, a parent met again being absent, without deep
// recursion or a walk round the cycle for every style.

#include "HostileSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <random>

namespace vellorin::hostile {
namespace {

std::string StyleElement(const std::string& id, const std::string& parent,
                         const std::string& body) {
    return "  <Style ss:ID=\"" + id + "\"" +
           (parent.empty() ? "" : " ss:Parent=\"" + parent + "\"") + ">" + body + "</Style>\r\n";
}

// One row whose cells name `ids` in order.
std::string TableUsing(const std::vector<std::string>& ids) {
    std::string table = "  <Table>\r\n   <Row>";
    for (const std::string& id : ids) {
        table += "<Cell ss:StyleID=\"" + id + "\"/>";
    }
    return table + "</Row>\r\n  </Table>\r\n";
}

std::vector<structStyle> Resolve(const std::string& styles, const std::vector<std::string>& ids) {
    return ConvertWorkbook(Workbook(styles, {Worksheet("S", {TableUsing(ids)})})).styles;
}

structStyle Expected(const std::string& name, const std::string& horiz, const std::string& vert,
                     const std::string& bold, const std::string& color,
                     const std::string& format = "") {
    structStyle style;
    style.Name = name;
    style.Horiz = horiz;
    style.Vert = vert;
    style.Bold = bold;
    style.IntColor = color;
    style.NumFormat = format;
    return style;
}

std::vector<structStyle> WithoutNewNames(std::vector<structStyle> styles) {
    for (structStyle& style : styles) {
        style.NewName.clear();
    }
    return styles;
}

TEST(StyleChains, AChainAHundredThousandDeepResolvesThroughEveryLevel) {
    const int depth = 100000;
    std::string styles;
    for (int i = depth - 1; i >= 0; --i) {
        std::string body;
        if (i == depth - 1) {
            body = "<Font ss:Bold=\"1\"/><Interior ss:Color=\"#123456\"/>";
        } else if (i == depth / 2) {
            body = "<Alignment ss:Vertical=\"Center\"/>";
        }
        styles += StyleElement("s" + std::to_string(i),
                               i + 1 < depth ? "s" + std::to_string(i + 1) : "", body);
    }
    const auto resolved = Resolve(styles, {"s0", "s50000", "s99999", "s49999"});
    EXPECT_EQ(WithoutNewNames(resolved),
              (std::vector<structStyle>{Expected("s0", "", "Center", "Y", "#123456"),
                                        Expected("s50000", "", "Center", "Y", "#123456"),
                                        Expected("s99999", "", "", "Y", "#123456"),
                                        Expected("s49999", "", "Center", "Y", "#123456")}));
}

TEST(StyleChains, ACycleEndsWhereAParentIsMetAgain) {
    // a right-aligned; b centred and green; c bold with a number format; x, outside the
    // cycle, vertically centred with b as its parent.
    const std::string a = "<Alignment ss:Horizontal=\"Right\"/>";
    const std::string b = "<Alignment ss:Horizontal=\"Center\"/><Interior ss:Color=\"#00FF00\"/>";
    const std::string c = "<Font ss:Bold=\"1\"/><NumberFormat ss:Format=\"0.0\"/>";
    const std::string x = "<Alignment ss:Vertical=\"Center\"/>";
    struct Case {
        const char* name;
        std::string styles;
        std::vector<std::string> ids;
        std::vector<structStyle> expected;
    };
    const Case cases[] = {
        {"length 1",
         StyleElement("a", "a", a) + StyleElement("x", "a", x),
         {"a", "x"},
         {Expected("a", "Right", "", "N", ""), Expected("x", "Right", "Center", "N", "")}},
        {"length 2",
         StyleElement("a", "b", a) + StyleElement("b", "a", b) + StyleElement("x", "b", x),
         {"a", "b", "x"},
         {Expected("a", "Right", "", "N", "#00FF00"), Expected("b", "Center", "", "N", "#00FF00"),
          Expected("x", "Center", "Center", "N", "#00FF00")}},
        {"length 3",
         StyleElement("a", "b", a) + StyleElement("b", "c", b) + StyleElement("c", "a", c) +
             StyleElement("x", "b", x),
         {"x", "c", "b", "a"},
         {Expected("x", "Center", "Center", "Y", "#00FF00", "0.0"),
          Expected("c", "Right", "", "Y", "#00FF00", "0.0"),
          Expected("b", "Center", "", "Y", "#00FF00", "0.0"),
          Expected("a", "Right", "", "Y", "#00FF00", "0.0")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WithoutNewNames(Resolve(c.styles, c.ids)), c.expected);
    }
}

// Own elements of one random style; a missing optional writes no element or attribute.
struct Own {
    std::optional<std::string> horiz, vert, color, format;
    bool bold = false;
    std::optional<std::string> borders; // "Y,N,N,Y" style flags when it has a Borders element
};

std::string Body(const Own& own) {
    std::string body;
    if (own.horiz || own.vert) {
        body += "<Alignment";
        body += own.horiz ? " ss:Horizontal=\"" + *own.horiz + "\"" : "";
        body += own.vert ? " ss:Vertical=\"" + *own.vert + "\"" : "";
        body += "/>";
    }
    if (own.borders) {
        body += "<Borders>";
        const char* positions[] = {"Top", "Bottom", "Left", "Right"};
        for (int i = 0; i < 4; ++i) {
            body += "<Border ss:Position=\"" + std::string(positions[i]) + "\" ss:Weight=\"" +
                    ((*own.borders)[i * 2] == 'Y' ? "1" : "2") + "\"/>";
        }
        body += "</Borders>";
    }
    body += own.bold ? "<Font ss:Bold=\"1\"/>" : "<Font ss:Size=\"9\"/>";
    if (own.color) {
        body += "<Interior ss:Color=\"" + *own.color + "\"/>";
    }
    if (own.format) {
        body += "<NumberFormat ss:Format=\"" + *own.format + "\"/>";
    }
    return body;
}

// The resolution done the obvious way: walk up the parents until there is none or one is met
// again, then lay each style's own elements over its parent's result from the top down. A
// parent ID that no style has resolves like a style without elements.
structStyle Fold(const std::vector<Own>& owns, const std::vector<int>& parents, int id) {
    std::vector<int> chain;
    for (int at = id; at >= 0; at = parents[at]) {
        if (std::find(chain.begin(), chain.end(), at) != chain.end()) {
            break;
        }
        chain.push_back(at);
    }
    structStyle record;
    record.Bold = "N";
    for (auto level = chain.rbegin(); level != chain.rend(); ++level) {
        const Own& own = owns[*level];
        if (own.horiz)
            record.Horiz = *own.horiz;
        if (own.vert)
            record.Vert = *own.vert;
        if (own.bold)
            record.Bold = "Y";
        if (own.color)
            record.IntColor = *own.color;
        if (own.format)
            record.NumFormat = *own.format;
        if (own.borders)
            record.Borders = *own.borders;
        if (record.Horiz.empty() && record.Vert.empty() && record.Borders.empty() &&
            record.IntColor.empty() && record.NumFormat.empty()) {
            record.Horiz = "Left";
        }
    }
    record.Name = "t" + std::to_string(id);
    return record;
}

TEST(StyleChains, RandomParentGraphsResolveAsTheRulesFoldThem) {
    std::mt19937 random(17);
    const auto pick = [&random](const std::vector<std::optional<std::string>>& values) {
        return values[random() % values.size()];
    };
    for (int round = 0; round < 300; ++round) {
        const int count = 1 + static_cast<int>(random() % 9);
        // Entry `count` stands for the parent that no style has.
        std::vector<Own> owns(count + 1);
        std::vector<int> parents(count + 1, -1);
        std::string styles;
        for (int i = 0; i < count; ++i) {
            Own& own = owns[i];
            own.horiz = pick({std::nullopt, std::nullopt, "Right", "Center", ""});
            own.vert = pick({std::nullopt, std::nullopt, "Top", ""});
            own.color = pick({std::nullopt, std::nullopt, "#10" + std::to_string(i) + "0", ""});
            own.format = pick({std::nullopt, std::nullopt, std::nullopt, "0." + std::to_string(i)});
            own.borders = pick({std::nullopt, std::nullopt, std::nullopt, "Y,N,N,Y", "N,N,N,N"});
            own.bold = random() % 5 == 0;
            // -1: no parent; -2: a parent that no style has; otherwise any style, itself too.
            parents[i] = static_cast<int>(random() % (count + 2)) - 2;
            const std::string parent = parents[i] == -1   ? ""
                                       : parents[i] == -2 ? "missing"
                                                          : "t" + std::to_string(parents[i]);
            styles += StyleElement("t" + std::to_string(i), parent, Body(own));
        }
        for (int& parent : parents) {
            parent = parent == -2 ? count : parent;
        }
        std::vector<int> order(count);
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), random);
        std::vector<std::string> ids;
        std::vector<structStyle> expected;
        for (const int id : order) {
            ids.push_back("t" + std::to_string(id));
            expected.push_back(Fold(owns, parents, id));
        }
        ASSERT_EQ(WithoutNewNames(Resolve(styles, ids)), expected) << "round " << round << "\n"
                                                                   << styles;
    }
}

TEST(StyleChains, EveryStyleOfALongCycleResolvesInOnePassRoundIt) {
    // Walking round the cycle once for each of its styles would take minutes. Every style
    // has its own colour, every thousandth its own alignment, and one is bold, so a style
    // entered first takes its own colour and the alignment of the next thousandth style
    // along the parents, and all are bold.
    const int length = 20000;
    std::string styles = StyleElement("in", "c777", "<Alignment ss:Vertical=\"Top\"/>");
    std::vector<std::string> ids = {"in"};
    for (int i = 0; i < length; ++i) {
        std::string body = "<Interior ss:Color=\"#" + std::to_string(100000 + i) + "\"/>";
        if (i % 1000 == 0) {
            body +=
                "<Alignment ss:Horizontal=\"" + std::string(i % 2000 ? "Right" : "Center") + "\"/>";
        }
        if (i == 4321) {
            body += "<Font ss:Bold=\"1\"/>";
        }
        styles +=
            StyleElement("c" + std::to_string(i), "c" + std::to_string((i + 1) % length), body);
        ids.push_back("c" + std::to_string((i * 7919) % length));
    }
    const auto resolved = Resolve(styles, ids);
    ASSERT_EQ(resolved.size(), ids.size());
    const auto horizOf = [](int i) {
        const int next = (i + 999) / 1000 * 1000 % length;
        return std::string(next % 2000 ? "Right" : "Center");
    };
    EXPECT_EQ(resolved[0].Horiz, horizOf(777));
    EXPECT_EQ(resolved[0].Vert, "Top");
    for (std::size_t k = 1; k < ids.size(); ++k) {
        const int i = std::stoi(ids[k].substr(1));
        ASSERT_EQ(resolved[k].Horiz, horizOf(i)) << ids[k];
        ASSERT_EQ(resolved[k].IntColor, "#" + std::to_string(100000 + i)) << ids[k];
        ASSERT_EQ(resolved[k].Bold, "Y") << ids[k];
    }
}

} // namespace
} // namespace vellorin::hostile
