#pragma once
// A text written on one thread and read on another as it is written: the writer and the
// reader of a long text overlap instead of taking turns, and the text is never held whole.

#include <functional>
#include <string_view>

namespace vellorin {

using PieceSink = std::function<void(std::string_view piece)>;

// Runs `write` on a thread of its own and hands each piece it gives its sink to `read`, in
// order, on the calling thread. At most a few pieces wait, so memory stays bounded whichever
// side is slower. When `read` throws, the writer is stopped at its next piece; when `write`
// throws, the pieces before are read first. Either way the exception comes out of this call.
void PipePieces(const std::function<void(const PieceSink& sink)>& write, const PieceSink& read);

} // namespace vellorin
