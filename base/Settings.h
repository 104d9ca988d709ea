// The seven persisted working parameters.
#pragma once

namespace zorvad {

struct Settings {
    int port = 0;                  // 0 COM1, 1 COM2
    int speedCode = 0;             // a code of the speed table (base/SpeedTable.h)
    int extensionsEnabled = 1;     // 0: full conformance to protocol version 1.72
    int precheckEnabled = 1;       // poll the state before each command
    int extraCommandsEnabled = 1;  // offer the additional ВЕГУР commands
    int price = 800;               // one litre, in hundredths
    int monochrome = 0;
};

extern Settings settings;

// The settings change only through these, so that every change of a field can be found.
void setPort(int port);
void setSpeedCode(int speedCode);
void setExtensionsEnabled(int on);
void setPrecheckEnabled(int on);
void setExtraCommandsEnabled(int on);
void setPrice(int price);
void setMonochrome(int on);
// All seven at once, as the settings file holds them.
void useSettings(const Settings& values);

// Load-time values.
void resetSettings();

}  // namespace zorvad
