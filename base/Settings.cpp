/*
 * Owns the one shared settings record; the setters store values as given, so range checks belong
 * to the caller.
 */
#include "base/Settings.h"

namespace zorvad {

Settings settings;

void setPort(int port) { settings.port = port; }
void setSpeedCode(int speedCode) { settings.speedCode = speedCode; }
void setExtensionsEnabled(int on) { settings.extensionsEnabled = on; }
void setPrecheckEnabled(int on) { settings.precheckEnabled = on; }
void setExtraCommandsEnabled(int on) { settings.extraCommandsEnabled = on; }
void setPrice(int price) { settings.price = price; }
void setMonochrome(int on) { settings.monochrome = on; }
void useSettings(const Settings& values) { settings = values; }

// A fresh record brings back the struct's member initialisers.
void resetSettings() { settings = Settings{}; }

}  // namespace zorvad
