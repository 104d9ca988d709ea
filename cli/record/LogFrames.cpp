/*
 * Appends each whole frame to the file as one line of the exchange log.
 */
#include "cli/record/LogFrames.h"

#include "link/ExchangeLog.h"

namespace zorvad::cli {

void LogFrames::frame(const LinePiece& piece, Direction direction) {
    if (piece.kind != PieceKind::Frame) return;
    // An Unknown direction gets the request's marker.
    file_.write(formatLogLine(direction == Direction::Reply ? '<' : '>', piece.frame()));
}

}  // namespace zorvad::cli
