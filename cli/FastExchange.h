// --fast: an exchange ends as soon as the reply's 23rd byte is in, not at the next timer tick.
#pragma once

namespace zorvad::cli {

// Puts the fast handler in front of the serial driver's on COM1's vector; call it after openPort().
// closePort() puts back the vector it saved, so nothing has to be undone.
void useFastExchange();

}  // namespace zorvad::cli
