// UTF-8 and the UTF-16 of Windows' wide-character calls.
#pragma once

#include <string>
#include <string_view>

namespace pc::host {

std::wstring wideFromUtf8(std::string_view utf8);
std::string utf8FromWide(std::wstring_view wide);

}  // namespace pc::host
