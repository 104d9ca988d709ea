// Video memory as the host shows it before and after the program: is there anything worth a
// screen, and the last screen as text for the console or terminal the program leaves.
#pragma once

#include <cstdint>
#include <string>

namespace pc::host {

// A cleared screen in the power-on colours shows nothing worth a terminal.
bool screenShowsSomething(const std::uint8_t* video);
// The screen's text in UTF-8, rows ended by CR LF, trailing blanks and blank rows at the end cut;
// empty when the screen is blank. A DOS program's last screen stays when it ends.
std::string screenText(const std::uint8_t* video);

}  // namespace pc::host
