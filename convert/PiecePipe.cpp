#include "PiecePipe.h"

#include "HandOver.h"

#include <exception>
#include <string>
#include <thread>
#include <utility>

namespace vellorin {

void PipePieces(const std::function<void(const PieceSink& sink)>& write, const PieceSink& read) {
    using Pieces = HandOver<std::string, 4>;
    Pieces pieces;
    std::thread writer([&write, &pieces] {
        try {
            write([&pieces](std::string_view piece) {
                if (piece.empty()) {
                    return;
                }
                // Each piece is copied into a room of its own: one read already, when there is.
                std::string room = pieces.Spare().value_or(std::string());
                room.assign(piece);
                pieces.Push(std::move(room));
            });
            pieces.Close(nullptr);
        } catch (const Pieces::Stopped&) {
            pieces.Close(nullptr);
        } catch (...) {
            pieces.Close(std::current_exception());
        }
    });
    struct Joiner {
        Pieces& Handed;
        std::thread& Writer;
        ~Joiner() {
            Handed.Stop();
            Writer.join();
        }
    } joiner{pieces, writer};
    while (std::optional<std::string> piece = pieces.Pop()) {
        read(*piece);
        pieces.GiveBack(std::move(*piece));
    }
    if (const std::exception_ptr failure = pieces.Failure()) {
        std::rethrow_exception(failure);
    }
}

} // namespace vellorin
