// Files written in the course of work (the exchange log, traces): opened without ever waiting.
#pragma once

#include <cstdio>
#include <string>

namespace zorvad {

// Creates or empties `path` for writing, in binary. Only a regular file is written: a named pipe, a
// device or a folder of that name, or a file that cannot be opened at once, gives nullptr and the
// reason in `reason` (when given). The open itself never blocks.
std::FILE* openOutputFile(const char* path, std::string* reason = nullptr);

}  // namespace zorvad
