// The program's own Russian reason for an errno value: the same words whatever the system's locale,
// in the language of the rest of the program.
#pragma once

#include <string>

namespace pc::host {

// UTF-8; a value without a text of its own gives "ошибка системы N" and the system's own words.
std::string errnoText(int error);
// The same for a serial device being opened: a denial most often wants the dialout group, a busy
// device another program holding it.
std::string deviceErrnoText(int error);

}  // namespace pc::host
