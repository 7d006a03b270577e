#pragma once
// The rows of a worksheet text read as the text comes. The text is cut at every row start
// marker: the piece before the first one, then one piece from each marker to the next. A
// piece is read once the marker after it, or the end, has come.

#include "CellStore.h"
#include "Progress.h"

#include <memory>
#include <string>
#include <string_view>

namespace vellorin {

class RowFeed {
public:
    explicit RowFeed(CellStore& cells);
    ~RowFeed();
    RowFeed(const RowFeed&) = delete;
    RowFeed& operator=(const RowFeed&) = delete;

    // Reads `text`, which goes on from the texts added before; no row start marker may span
    // the cut between them. The last piece waits for the next text (copied) unless `last`.
    // While a text is read that was lent to the cells (see CellStore::BeginLoan), it must be
    // the only one. `progress` is told how far into `text` the reading has come.
    void Add(std::string_view text, bool last, const Progress* progress = nullptr);

private:
    void Read(std::string_view piece);

    class Reader;
    std::unique_ptr<Reader> mReader;
    CellStore& mCells;
    std::string mCarry; // the piece waiting for the marker after it
    bool mFirst = true; // no piece has been read
};

} // namespace vellorin
