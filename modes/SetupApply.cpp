// Leaving the Setup mode with its changes: the serial-mouse warning, the port reopened through the
// start-up checks, the other settings, the colours, and the settings file.
#include "base/ModeResult.h"
#include "base/SettingsFile.h"
#include "link/StartupChecks.h"
#include "modes/SetupState.h"
#include "pc/Cp866.h"
#include "screen/ColourMap.h"
#include "screen/Keyboard.h"
#include "screen/Keys.h"
#include "screen/MouseCalls.h"
#include "screen/Screen.h"
#include "screen/ScreenSlots.h"
#include "screen/Window.h"

namespace zorvad {
namespace {

constexpr int kLargestPrice = 999999;

constexpr const char* kMouseUsesPort =
    kCp866Literal<"Выбранный последовательный порт используется драйвером мыши">.c_str();
constexpr const char* kConfirmPort =
    kCp866Literal<"Нажмите Enter для подтверждения или Esc для отмены изменения номера порта">.c_str();

bool sameSettings(const Settings& a, const Settings& b) {
    return a.port == b.port && a.speedCode == b.speedCode && a.extensionsEnabled == b.extensionsEnabled &&
           a.precheckEnabled == b.precheckEnabled && a.extraCommandsEnabled == b.extraCommandsEnabled &&
           a.price == b.price && a.monochrome == b.monochrome;
}

bool isFlag(int value) { return value == 0 || value == 1; }

// The red warning for a port whose interrupt line a serial mouse holds; anything but Enter keeps
// the old port.
void confirmPortOfMouse(SetupState& state) {
    saveScreen(1);
    setWindowTitle("");
    drawWindow(2, 8, 79, 14, 15, 4);
    setTextPosition(10, 4);
    putText(kMouseUsesPort);
    setTextPosition(12, 4);
    putText(kConfirmPort);
    readKey();
    if (lastReadKey() != keys::enter) state.copy.port = settings.port;
    restoreScreen(1);
}

}  // namespace

int applySetup(SetupState& state) {
    const Settings& copy = state.copy;
    if (sameSettings(copy, settings)) return state.result;

    if (copy.port != settings.port && copy.port == mouseIrqClass) confirmPortOfMouse(state);

    if (copy.port != settings.port || copy.speedCode != settings.speedCode) {
        setPort(copy.port);
        setSpeedCode(copy.speedCode);
        saveScreen(1);
        hideMouseCursor();
        releasePort();
        const int leave = startupChecks();
        showMouseCursor();
        restoreScreen(1);
        if (leave == 1) return modeLeaveProgram;
    }

    if (isFlag(copy.extensionsEnabled)) setExtensionsEnabled(copy.extensionsEnabled);
    if (isFlag(copy.precheckEnabled)) setPrecheckEnabled(copy.precheckEnabled);
    if (isFlag(copy.extraCommandsEnabled)) setExtraCommandsEnabled(copy.extraCommandsEnabled);
    if (isFlag(copy.monochrome)) setMonochrome(copy.monochrome);
    if (copy.price >= 0 && copy.price <= kLargestPrice) setPrice(copy.price);

    if (settings.monochrome == 1)
        useMonochromeColours();
    else
        useColourColours();

    // A file that cannot be written leaves the old one as it was and the new values in force;
    // shutdown tries again.
    writeSettings();
    return state.result;
}

}  // namespace zorvad
