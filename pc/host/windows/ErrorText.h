// The program's own Russian reason for a Win32 error code: the same words whatever the language of
// Windows, and nothing of Windows' own texts.
#pragma once

#include <string>

namespace pc::host {

// UTF-8; a code without a text of its own gives "ошибка Windows N".
std::string errorText(unsigned long error);
// The same for a COM port being opened: a missing name is no such port, a denial most often
// another program holding it.
std::string portErrorText(unsigned long error);

}  // namespace pc::host
