// --fast: an exchange ends as soon as the reply's 23rd byte is in, not at the next timer tick.
#pragma once

namespace zorvad::cli {

// Asks the serial driver for it; call it after openPort(), which closePort() undoes.
void useFastExchange();

}  // namespace zorvad::cli
