// The data fields of a reply frame as the Commands mode shows them: the dose, the circuits of an
// extended test, the DIP switches and version of a version reply, the parameters.
#pragma once

#include <string>

#include "link/Frame.h"

namespace zorvad {

// Number 2 of a reply as litres: "  1.500" for the digits 001500.
std::string replyDoseText(const Frame& reply);
// The circuit character of an extended test (byte 19) as four bits, -1 when it is no upper-case
// hexadecimal digit.
int replyCircuitBits(const Frame& reply);
// A version reply: the model code (bytes 5..7 as they came), the version (" 1.2") and the DIP
// switches in groups of four, lowest switch first ("0011 1100 ..."; six groups for model 302).
std::string replyModelCode(const Frame& reply);
std::string replyVersionText(const Frame& reply);
std::string replyDipGroups(const Frame& reply);
// The four parameter characters (bytes 17..20).
std::string replyParams(const Frame& reply);

}  // namespace zorvad
