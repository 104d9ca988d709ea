// The data a ВЕГУР controller's reply carries beyond its state, as JSON fields: the same for a
// command the client sends and for one the monitor sees on the line.
#pragma once

#include "cli/Json.h"
#include "link/Frame.h"

namespace zorvad::cli {

// The parameters of a "8" reply, or the model, its code, the version and the DIP switches of a "U"
// reply; nothing for any other command.
void addReplyData(JsonLine& json, char command, const Frame& reply);

}  // namespace zorvad::cli
