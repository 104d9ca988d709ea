// The console's output code page as the program found it, before standard output asked for UTF-8.
#pragma once

namespace pc::host {

// Puts it back (at exit, and from the console's rescue on a crash); safe to call more than once.
void restoreConsoleCodePage();

}  // namespace pc::host
