// Rows and cells: the table's rows are numbered, their Cell elements walked and decoded.

#include "TWorksheet.h"
#include "TextOps.h"

#include <vector>

namespace vellorin {

namespace {

// The part of a cell that does not depend on where the cell stands.
struct DecodedCell {
    structCell record;
    bool hasIndex = false;
};

std::string AttributeValue(std::string_view attributes, std::string_view name, bool& found) {
    const std::size_t at = FindNoCase(attributes, name);
    found = at != npos;
    return found ? std::string(QuotedValueFrom(attributes, at)) : std::string();
}

DecodedCell DecodeCell(std::string_view element) {
    DecodedCell decoded;
    structCell& cell = decoded.record;

    std::string_view dataPart;
    std::string dataPartCopy;
    std::string attributes;
    const std::size_t dataAt = FindNoCase(element, "<Data");
    if (dataAt != npos) {
        const std::size_t dataEnd = FindNoCase(element, "</Data>", dataAt);
        if (dataEnd != npos) {
            dataPart = element.substr(dataAt, dataEnd - dataAt);
            const std::size_t tag = FindNoCase(dataPart, "<Data ");
            if (tag == 0) {
                dataPart.remove_prefix(6);
            } else if (tag != npos) {
                dataPartCopy.assign(dataPart);
                dataPartCopy.erase(tag, 6);
                dataPart = dataPartCopy;
            }
            attributes.assign(element.substr(0, dataAt));
            attributes.append(element.substr(dataEnd + 7));
        } else {
            // An unclosed Data element holds no value; the cell's attributes stand before it.
            attributes.assign(element.substr(0, dataAt));
        }
        RemoveFirst(attributes, "<Cell ");
        RemoveFirst(attributes, "</Cell>");
    } else {
        attributes.assign(element);
        RemoveFirst(attributes, "<Cell ");
        RemoveFirst(attributes, "<Cell");
        RemoveFirst(attributes, "</Cell>");
        RemoveFirst(attributes, "/>");
    }

    if (!dataPart.empty()) {
        const std::size_t typeAt = FindNoCase(dataPart, "ss:Type");
        if (typeAt != npos) {
            AssignCapped(cell.Type, QuotedValueFrom(dataPart, typeAt), structCell::TypeCapacity);
        }
        const std::size_t tagEnd = dataPart.find('>');
        AssignCapped(cell.Data, tagEnd == npos ? dataPart : dataPart.substr(tagEnd + 1),
                     structCell::DataCapacity);
    } else {
        cell.Data = "0";
        cell.Type = "Number";
    }

    bool found = false;
    const std::string index = AttributeValue(attributes, "ss:Index", found);
    if (found) {
        decoded.hasIndex = true;
        cell.Col = LeadingNumber(index);
    }
    const std::string style = AttributeValue(attributes, "ss:StyleID", found);
    if (found) {
        AssignCapped(cell.Style, style, structCell::StyleCapacity);
    }
    const std::string mergeAcross = AttributeValue(attributes, "ss:MergeAcross", found);
    if (found) {
        cell.MergeAcross = LeadingNumber(mergeAcross);
    }
    const std::string mergeDown = AttributeValue(attributes, "ss:MergeDown", found);
    if (found) {
        cell.MergeDown = LeadingNumber(mergeDown);
    }
    const std::string formula = AttributeValue(attributes, "ss:Formula", found);
    if (found) {
        AssignCapped(cell.Formula, formula, structCell::FormulaCapacity);
    }
    if (!cell.Formula.empty()) {
        cell.Data.clear();
    }
    return decoded;
}

// Walks the Cell elements of one row's content. The end marker of each cell is searched
// from the start of what remains of the row, so text before a cell that holds such a
// marker makes the walk meet that cell again; the searches are remembered so that this
// never costs more than one pass over the row.
class CellWalk {
public:
    explicit CellWalk(std::string_view content) : mContent(content) {}

    template <typename OnCell>
    void Run(OnCell&& onCell) {
        std::size_t remaining = 0;
        std::int64_t column = 0;
        while (remaining < mContent.size()) {
            if (mCellAt == npos || mCellAt < remaining) {
                mCellAt = FindNoCase(mContent, "<Cell", remaining);
                if (mCellAt == npos) {
                    return;
                }
                mElementEnd = npos;
            }
            if (mElementEnd == npos && !LocateElement()) {
                return;
            }
            column = AddSaturated(column, 1);
            column = onCell(mContent.substr(mCellAt, mElementEnd - mCellAt), mCellAt, column);
            const std::string_view marker = mSelfClosing ? "/>" : "</Cell>";
            remaining = FindNoCase(mContent, marker, remaining) + marker.size();
        }
    }

private:
    bool LocateElement() {
        const std::size_t tagEnd = mContent.find('>', mCellAt);
        if (tagEnd == npos) {
            return false;
        }
        mSelfClosing = mContent[tagEnd - 1] == '/';
        if (mSelfClosing) {
            mElementEnd = tagEnd + 1;
            return true;
        }
        const std::size_t close = FindNoCase(mContent, "</Cell>", mCellAt);
        if (close == npos) {
            return false; // a start tag that is never closed ends the row
        }
        mElementEnd = close + 7;
        return true;
    }

    std::string_view mContent;
    std::size_t mCellAt = npos;
    std::size_t mElementEnd = npos;
    bool mSelfClosing = false;
};

} // namespace

void TWorksheet::AddCell(std::string_view element, std::int64_t row, std::int64_t col) {
    DecodedCell decoded = DecodeCell(element);
    decoded.record.Row = row;
    if (!decoded.hasIndex) {
        decoded.record.Col = col;
    }
    Cells.Add(decoded.record);
}

void TWorksheet::DoTheRows(std::string& text) {
    const std::string_view all = text;
    std::vector<std::size_t> starts;
    for (std::size_t at = FindNoCase(all, "<Row"); at != npos; at = FindNoCase(all, "<Row", at + 1)) {
        starts.push_back(at);
    }

    std::int64_t row = 0;
    std::string piece;
    for (std::size_t i = 0; i <= starts.size(); ++i) {
        const std::size_t begin = i == 0 ? 0 : starts[i - 1];
        const std::size_t end = i == starts.size() ? all.size() : starts[i];
        if (begin == end) {
            continue;
        }
        piece.assign(all.substr(begin, end - begin));
        RemoveAll(piece, "</Row>");
        if (piece.empty()) {
            continue;
        }
        row = AddSaturated(row, 1);
        if (EqualsNoCase(piece, "<Row/>")) {
            continue;
        }
        std::string_view content;
        const std::size_t indexAt = FindNoCase(piece, "Row ss:Index");
        if (indexAt != npos) {
            row = LeadingNumber(CutBefore(std::string_view(piece).substr(std::min(indexAt + 14, piece.size())), "\""));
            const std::size_t tagEnd = piece.find('>');
            content = tagEnd == npos ? std::string_view(piece) : std::string_view(piece).substr(tagEnd + 1);
        } else {
            RemoveFirst(piece, "<Row>");
            content = piece;
        }

        // Cells met again (see CellWalk) decode to the same record but for their place.
        std::size_t lastElementAt = npos;
        DecodedCell last;
        CellWalk(content).Run([&](std::string_view element, std::size_t at, std::int64_t column) {
            if (at != lastElementAt) {
                last = DecodeCell(element);
                lastElementAt = at;
            }
            structCell record = last.record;
            record.Row = row;
            if (!last.hasIndex) {
                record.Col = column;
            }
            Cells.Add(record);
            return AddSaturated(record.Col, record.MergeAcross);
        });
    }
}

} // namespace vellorin
