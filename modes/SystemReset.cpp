/*
 * Calls the reset function of one group of global state after another: settings, random numbers
 * and ticks, the serial link, the screen and the modes' own tables. It holds no values itself, so
 * a new global goes back to its start only if a function called here covers it.
 */
#include "modes/SystemReset.h"

#include "base/Random.h"
#include "base/Settings.h"
#include "base/SettingsFile.h"
#include "base/TickCount.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/ExchangeLog.h"
#include "link/Frame.h"
#include "link/SerialDriver.h"
#include "link/StartupChecks.h"
#include "modes/ControllerTable.h"
#include "modes/ExecuteCommand.h"
#include "modes/ModeDispatch.h"
#include "screen/ColourMap.h"
#include "screen/Keyboard.h"
#include "screen/Mouse.h"
#include "screen/Screen.h"

namespace zorvad {

void resetSystemState() {
    resetSettings();
    resetSettingsFile();
    resetCommandDefaults();
    resetRandom();
    resetTickCount();
    resetFrames();
    resetExchangeStop();
    resetExchangeLog();
    resetSerialDriver();
    resetCommandResults();
    resetStartupChecks();
    resetColourMap();
    resetKeyState();
    resetMouseState();
    resetScreenState();
    resetControllerTable();
    resetModeDispatch();
}

}  // namespace zorvad
