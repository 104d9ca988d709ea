// The program's entry: start-up, the main menu, shutdown. Ends through pc::terminate.
#pragma once

namespace zorvad {

void zorvadMain(int argc, const char* const* argv);

}  // namespace zorvad
