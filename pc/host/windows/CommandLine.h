// A child's command line from its arguments, as CommandLineToArgvW and the C runtime take it apart.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pc::host {

// One argument, quoted only where it must be: in double quotes when empty or with a blank or a
// quote in it, a quote inside escaped, and the backslashes in front of a quote (or of the closing
// one) doubled. Anything else goes as it is.
std::wstring quotedArgument(std::wstring_view argument);

// The arguments (the program's name first), each quoted, one blank between them.
std::wstring commandLine(const std::vector<std::wstring>& arguments);

}  // namespace pc::host
