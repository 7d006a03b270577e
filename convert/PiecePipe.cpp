#include "PiecePipe.h"

#include "HandOver.h"

#include <exception>
#include <string>
#include <utility>

namespace vellorin {

void PipePieces(const std::function<void(const PieceSink& sink)>& write, const PieceSink& read) {
    using Pieces = HandOver<std::string, 4>;
    Pieces pieces;
    const Pieces::Maker writer(pieces, [&write, &pieces] {
        write([&pieces](std::string_view piece) {
            if (piece.empty()) {
                return;
            }
            // Each piece is copied into a room of its own: one read already, when there is.
            std::string room = pieces.Spare().value_or(std::string());
            room.assign(piece);
            pieces.Push(std::move(room));
        });
    });
    while (std::optional<std::string> piece = pieces.Pop()) {
        read(*piece);
        pieces.GiveBack(std::move(*piece));
    }
    if (const std::exception_ptr failure = pieces.Failure()) {
        std::rethrow_exception(failure);
    }
}

} // namespace vellorin
