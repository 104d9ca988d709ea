// A controller's slot as one row of the client's output: the fields of the Poll mode's list and
// detail window, as a table line or a JSON object.
#pragma once

#include <cstddef>
#include <string>

#include "cli/Json.h"
#include "link/Frame.h"

namespace zorvad::cli {

struct ControllerRow {
    int address = 0;
    int result = 0;  // of the poll that filled the slot
    // What the row shows (CP866); compared to tell a change.
    std::string link;       // "есть", "нет", "искл"
    char state = 0;         // the state character, 0 when the poll got none
    std::string stateText;  // 24 characters, as the modes show it
    std::string dose;       // 7 characters, litres
    std::string price;      // 7 characters
    std::string model;      // "ВЕГУР-30" ... for a ВЕГУР-series controller, else ""
    std::string modelCode;  // "302", "030" ... beside it, else ""
    std::string version;
    std::string params;    // the four parameter characters, "" when there are none
    std::string dip;       // the DIP switches, groups of four, "" when there are none
    std::string circuits;  // four digits 0/1 (button, pulses, start, valve), "" when not known

    bool sameView(const ControllerRow& other) const;
    // The row shows a link ("есть"): what "Отвечают K из N" counts.
    bool linked() const;
};

// The row of `address` after a poll that returned `result`.
ControllerRow controllerRow(int address, int result);

// The table's header and one line of it (UTF-8, with the line end).
std::string rowHeader();
std::string rowLine(const ControllerRow& row);
// The row's fields added to a JSON object.
void addRowFields(JsonLine& json, const ControllerRow& row);

// The circuits' four digits (button, pulses, start, valve) as a JSON object, "null" when not four.
std::string circuitsJson(const std::string& circuits);

// The model a version reply names, as the row shows it ("ВЕГУР-30.2"); "" when its code is no number.
std::string modelName(const zorvad::Frame& versionReply);

// Trailing blanks off, CP866 to UTF-8.
std::string shownText(const std::string& cp866);
// Blanks off both ends, CP866 to UTF-8: a number field as a script wants it.
std::string stripped(const std::string& cp866);
// `utf8` padded with blanks to `width` characters, right-aligned or left-aligned.
std::string padded(const std::string& utf8, std::size_t width, bool right);

}  // namespace zorvad::cli
