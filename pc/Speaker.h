// The PC speaker behind PIT channel 2 and port 61h.
#pragma once

namespace pc::speaker {

bool sounding();
int frequency();  // Hz of the last tone started

}  // namespace pc::speaker
