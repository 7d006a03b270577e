#pragma once
// Cutting elements out of a text one by one, each time searching from the start of the
// text as it stands after the previous cut.

#include "SheetText.h"
#include "TextOps.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace vellorin {

// Repeats: find the first `open` in the text, then the first `close` after it; hand the
// element (from `open` through `close`) to `onElement` and cut it out. A cut can join text
// into a new `open` marker, which the next round finds, just as a fresh search from the
// start would. Stops at an `open` with no `close` after it, leaving that marker and the
// rest of the text as they are. Linear in the text: the text before the last cut holds
// no marker except possibly one that straddles the cut.
//
// The markers used here never let `close` begin inside `open`, so `close` is searched
// after the end of `open`.
template <typename OnElement>
void CutElements(SheetText& text, std::string_view open, std::string_view close,
                 OnElement&& onElement) {
    char* data = text.Data();
    const std::size_t size = text.Size();
    std::size_t write = 0; // text[0, write) is kept text before the next search point
    std::size_t read = 0;  // text[read, size) is not yet searched
    std::string joined;
    const std::size_t overlap = open.size() - 1;
    while (true) {
        // A marker that starts in the kept text and ends in the unsearched text.
        std::size_t straddleStart = npos;
        if (write > 0 && read > write && overlap > 0) {
            const std::size_t tail = std::min(overlap, write);
            const std::size_t head = std::min(overlap, size - read);
            std::string window(data + write - tail, tail);
            window.append(data + read, head);
            const std::size_t hit = FindNoCase(window, open);
            if (hit != npos && hit < tail) {
                straddleStart = write - tail + hit;
            }
        }
        std::size_t openAt = npos;     // position in the unsearched text when not straddling
        std::size_t openEndInRead = 0; // where the open marker ends in the unsearched text
        if (straddleStart != npos) {
            openEndInRead = read + (straddleStart + open.size() - write);
        } else {
            openAt = text.Find(Marker(open), read);
            if (openAt == npos) {
                break;
            }
            openEndInRead = openAt + open.size();
        }
        const std::size_t closeAt = text.Find(Marker(close), openEndInRead);
        if (closeAt == npos) {
            break;
        }
        const std::size_t elementEnd = closeAt + close.size();
        if (straddleStart != npos) {
            joined.assign(data + straddleStart, write - straddleStart);
            joined.append(data + read, elementEnd - read);
            onElement(std::string_view(joined));
            write = straddleStart;
        } else {
            onElement(std::string_view(data + openAt, elementEnd - openAt));
            if (openAt > read && write != read) {
                text.Changed(write, openAt);
                std::memmove(data + write, data + read, openAt - read);
            }
            write += openAt - read;
        }
        read = elementEnd;
    }
    if (read > write) {
        text.Erase(write, read - write);
    }
}

template <typename OnElement>
void CutElements(std::string& text, std::string_view open, std::string_view close,
                 OnElement&& onElement) {
    SheetText sheet(text);
    CutElements(sheet, open, close, std::forward<OnElement>(onElement));
    sheet.Settle();
}

} // namespace vellorin
