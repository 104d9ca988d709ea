// Standard output and error as the programs use them: UTF-8 text, to a terminal or console, a
// pipe or a file.
#pragma once

#include <cstdio>
#include <string_view>

namespace pc::host {

// Once at start: UTF-8 shows as its letters on a console, and bytes go to pipes and files unchanged.
void prepareStandardStreams();
// A reader that goes away makes a write fail instead of ending the process.
void ignoreLostReader();
// The stream is a terminal or a console (a person reads it).
bool isTerminal(std::FILE* stream);
// Writes all of `utf8` and flushes; false when it could not.
bool writeText(std::FILE* stream, std::string_view utf8);

}  // namespace pc::host
