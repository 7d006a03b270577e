/*
 * Parses a whole part into an XmlNode tree in one pass and offers linear lookups over it.
 * ParseXmlTree drives an XmlParser with TreeBuilder as its handler, which keeps a stack of
 * pointers to the open elements. Start tags push a new node, end tags pop it, and text is appended
 * to the innermost open node.
 */
#include "XmlTree.h"

#include "XlsxError.h"
#include "XmlParser.h"

namespace vellorin::xlsx {

// Returns the first child with this local name. The pointer stays valid only while Children is not
// changed.
const XmlNode* XmlNode::Child(std::string_view name) const {
    for (const XmlNode& child : Children) {
        if (child.Name == name) {
            return &child;
        }
    }
    return nullptr;
}

std::vector<const XmlNode*> XmlNode::ChildrenNamed(std::string_view name) const {
    std::vector<const XmlNode*> found;
    for (const XmlNode& child : Children) {
        if (child.Name == name) {
            found.push_back(&child);
        }
    }
    return found;
}

// The view points into this node's own string, so it lives only as long as the node.
std::optional<std::string_view> XmlNode::Attribute(std::string_view name) const {
    for (const auto& [key, value] : Attributes) {
        if (key == name) {
            return std::string_view(value);
        }
    }
    return std::nullopt;
}

bool AttributeOn(const XmlNode* node, std::string_view name, bool fallback) {
    const std::optional<std::string_view> text = node ? node->Attribute(name) : std::nullopt;
    if (!text) {
        return fallback;
    }
    // Any other present value, such as "True" or "0", gives false rather than the fallback.
    return *text == "1" || *text == "true";
}

std::string_view XmlNode::AttributeOr(std::string_view name, std::string_view fallback) const {
    return Attribute(name).value_or(fallback);
}

std::string XmlNode::AllText() const {
    // Iterative, so a deep tree cannot exhaust the stack.
    std::string text;
    // Each entry pairs a node with the index of its next child to visit. A node's own Text is
    // added before its children's text.
    std::vector<std::pair<const XmlNode*, std::size_t>> stack{{this, 0}};
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (next == 0) {
            text += node->Text;
        }
        if (next < node->Children.size()) {
            // The index is advanced before emplace_back, because that push may reallocate and
            // leave the reference dangling.
            const XmlNode* child = &node->Children[next++];
            stack.emplace_back(child, 0);
        } else {
            stack.pop_back();
        }
    }
    return text;
}

namespace {

class TreeBuilder : public XmlHandler {
public:
    explicit TreeBuilder(std::size_t maxDepth) : mMaxDepth(maxDepth) {}

    void StartElement(std::string_view name, const XmlAttributes& attributes) override {
        // With maxDepth 256, up to 256 open elements are allowed, and the 257th throws.
        if (mStack.size() >= mMaxDepth) {
            throw XlsxError("elements are nested too deeply");
        }
        XmlNode node;
        node.Name = std::string(name);
        for (const auto& [key, value] : attributes) {
            node.Attributes.emplace_back(std::string(key), std::string(value));
        }
        if (mStack.empty()) {
            mRoot = std::move(node);
            mStack.push_back(&mRoot);
        } else {
            XmlNode* parent = mStack.back();
            parent->Children.push_back(std::move(node));
            // Stack pointers stay valid because a parent only gains children after its earlier
            // children have closed and left the stack.
            mStack.push_back(&parent->Children.back());
        }
    }
    void EndElement(std::string_view) override { mStack.pop_back(); }
    void Characters(std::string_view text) override {
        // Text outside the root element is dropped.
        if (!mStack.empty()) {
            mStack.back()->Text += text;
        }
    }

    XmlNode TakeRoot() { return std::move(mRoot); }

private:
    std::size_t mMaxDepth;
    XmlNode mRoot;
    std::vector<XmlNode*> mStack;
};

} // namespace

XmlNode ParseXmlTree(std::string_view xml, std::string_view partName, std::size_t maxDepth) {
    TreeBuilder builder(maxDepth);
    XmlParser parser(builder, partName);
    parser.Feed(xml, true);
    return builder.TakeRoot();
}

} // namespace vellorin::xlsx
