#include "FormulaTree.h"

namespace vellorin::xls::formula {

std::string EmitTree(std::string_view pool, const std::vector<Node>& nodes,
                     const std::vector<std::uint32_t>& children, std::vector<Frame>& frames,
                     std::uint32_t root) {
    std::string out;
    out.reserve(pool.size() + nodes.size() * 2);
    auto put = [&](Piece piece) { out.append(pool.substr(piece.Offset, piece.Length)); };
    frames.push_back({root, 0});
    while (!frames.empty()) {
        Frame& frame = frames.back();
        const Node& node = nodes[frame.Node];
        std::uint32_t step = frame.Step++;
        auto child = [&](std::uint32_t i) {
            std::uint32_t id = children[node.FirstChild + i];
            frames.push_back({id, 0}); // invalidates `frame`
        };
        switch (node.Kind) {
        case NodeKind::Leaf:
            put(node.Lead);
            put(node.Text);
            frames.pop_back();
            break;
        case NodeKind::Prefix:
            if (step == 0) {
                put(node.Lead);
                put(node.Text);
                child(0);
            } else {
                frames.pop_back();
            }
            break;
        case NodeKind::Postfix:
            if (step == 0) {
                child(0);
            } else {
                put(node.Lead);
                put(node.Text);
                frames.pop_back();
            }
            break;
        case NodeKind::Binary:
            if (step == 0) {
                child(0);
            } else if (step == 1) {
                put(node.Lead);
                put(node.Text);
                child(1);
            } else {
                frames.pop_back();
            }
            break;
        case NodeKind::Paren:
            if (step == 0) {
                put(node.Lead);
                put(node.Open);
                out += '(';
                child(0);
            } else {
                put(node.Close);
                out += ')';
                frames.pop_back();
            }
            break;
        case NodeKind::Call:
        case NodeKind::NamedCall: {
            // A named call's first child is its name; the arguments follow it.
            bool named = node.Kind == NodeKind::NamedCall;
            std::uint32_t first = named ? 1 : 0;
            if (step == 0) {
                put(node.Lead);
                put(node.Text);
                if (named) {
                    child(0);
                    break;
                }
            }
            // Children before `step` are written; `step` is the next one.
            if (step == first) {
                out += '(';
            }
            if (step < node.ChildCount) {
                if (step > first) {
                    out += ',';
                }
                child(step);
            } else {
                put(node.Close);
                out += ')';
                frames.pop_back();
            }
            break;
        }
        }
    }
    return out;
}

} // namespace vellorin::xls::formula
