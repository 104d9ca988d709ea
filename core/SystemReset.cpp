#include "core/SystemReset.h"

#include "base/CommandDefaults.h"
#include "core/CommandLine.h"
#include "core/CtrlBreak.h"
#include "base/Random.h"
#include "base/Settings.h"
#include "base/SettingsFile.h"
#include "core/TimerHook.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/ExchangeLog.h"
#include "link/Frame.h"
#include "link/SerialDriver.h"
#include "link/StartupChecks.h"
#include "modes/ControllerTable.h"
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
    resetCommandLine();
    resetRandom();
    resetTimerHook();
    resetCtrlBreakHook();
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
