/*
 * Forwards both arguments unchanged to the host layer's regular-file open.
 */
#include "base/OutputFile.h"

#include "pc/HostFile.h"

namespace zorvad {

std::FILE* openOutputFile(const char* path, std::string* reason) { return pc::openRegularFileForWriting(path, reason); }

}  // namespace zorvad
