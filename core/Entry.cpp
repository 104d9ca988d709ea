/*
 * Runs the program from start to exit: state and settings first, then the hooks, the screen and
 * the mouse, then the main menu. A start-up check that returns 1 and the menu's return both end in
 * the same shutdown, which undoes the hooks before it clears the screen and prints the closing
 * line. A help request leaves earlier, before a hook is set.
 */
#include "core/Entry.h"

#include <string>

#include "base/Random.h"
#include "base/Settings.h"
#include "base/SettingsFile.h"
#include "base/SpeakerOff.h"
#include "core/CommandLine.h"
#include "core/CtrlBreak.h"
#include "link/StartupChecks.h"
#include "link/TimerHook.h"
#include "modes/ControllerTable.h"
#include "modes/MainMenu.h"
#include "modes/SystemReset.h"
#include "pc/Clock.h"
#include "pc/Cp866.h"
#include "pc/Interrupts.h"
#include "pc/Registers.h"
#include "pc/Terminate.h"
#include "pc/TextOutput.h"
#include "screen/About.h"
#include "screen/ColourMap.h"
#include "screen/Mouse.h"

namespace zorvad {

namespace {

constexpr auto kCopyrightLine = "ZORVAD - программа проверки КУ ТРК. (C) 2026"_cp;

pc::Registers callMouse(std::uint16_t function) {
    pc::Registers regs;
    regs.ax = function;
    pc::callService(pc::kVectorMouse, regs);
    return regs;
}

void setUpScreen() {
    pc::Registers regs;
    regs.ax = 0x0003;  // 80x25 colour text, also on a monochrome look
    pc::callService(pc::kVectorVideo, regs);
    pc::text::displayCursor(false);
}

// The reset call answers with AX 0 when there is no mouse driver; mouseState then becomes 0, which
// also makes shutDown skip its hide call. BX holds the button count and replaces mouseState only
// when it is 2 or 3.
void setUpMouse() {
    if (mouseState == 0) return;
    pc::Registers reset = callMouse(0x00);
    if (reset.ax == 0) {
        setMouseState(0);
        return;
    }
    if (reset.bx == 2 || reset.bx == 3) setMouseState(reset.bx);
    callMouse(0x01);
}

[[noreturn]] void shutDown() {
    speakerOff();
    releasePort();
    hookTimer(0);
    unhookCtrlBreak();
    if (settingsLoaded == 0) writeSettings();
    if (mouseState != 0) callMouse(0x02);
    pc::text::setTextColour(7);
    pc::text::setBackgroundColour(0);
    pc::text::clearScreen();
    std::string closing = "\r\n ";
    closing += kCopyrightLine.c_str();
    closing += "\r\n ";
    pc::writeStandardOutput(closing.c_str());
    pc::terminate(0);
}

}  // namespace

void zorvadMain(int argc, const char* const* argv) {
    // The defaults of the settings and of the Commands mode's inputs are the load-time values.
    resetSystemState();
    initControllerTable();
    readSettings();  // settingsLoaded: whether the file was read
    // Comes after readSettings so that a switch overrides a stored value.
    if (processCommandLine(argc, argv) == 1) {
        printHelpText();
        pc::terminate(0);
    }
    if (settings.monochrome == 1) useMonochromeColours();
    // The mask keeps the seed within 0..16383: 16385 seconds gives 1.
    seedRandom(static_cast<unsigned>(pc::calendarSeconds() & 0x3FFF));
    hookTimer(1);
    if (startupChecks() == 1) shutDown();
    hookCtrlBreak();
    setUpScreen();
    setUpMouse();
    if (showAboutAtStart) showAbout();
    mainMenu(1, 1);
    shutDown();
}

}  // namespace zorvad
