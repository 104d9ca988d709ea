/*
 * Settles at start-up whether the program can use its serial port, and by which route. A mouse
 * driver on the port's interrupt line is switched off first, and the user is warned only if that
 * fails; then the port is opened. If the port is blocked, the user chooses between exchanges
 * through INT 14h and leaving. startupChecks returns 0 to go on and 1 to leave; releasePort later
 * closes the port and uses mouseDriverDisabled to tell whether the driver must be switched on
 * again.
 */
#include "link/StartupChecks.h"

#include <iterator>
#include <string>

#include "base/Settings.h"
#include "link/SerialDriver.h"
#include "link/WarningScreen.h"
#include "pc/Cp866.h"
#include "pc/Interrupts.h"
#include "pc/Pic.h"
#include "pc/Registers.h"
#include "pc/Serial.h"
#include "pc/TextOutput.h"
#include "screen/ColourMap.h"
#include "screen/Mouse.h"

namespace zorvad {

// Holds a port, pc::kCom1 or pc::kCom2, not an interrupt number; -1 when the mouse is on neither
// line or its line is not known.
int mouseIrqClass = -1;
int mouseDriverDisabled = 0;

namespace {

constexpr std::uint16_t kMouseSoftwareReset = 0x21;
constexpr std::uint16_t kMouseDriverInfo = 0x24;
constexpr std::uint16_t kMouseDisable = 0x1F;
constexpr std::uint16_t kMouseEnable = 0x20;
constexpr std::uint16_t kMouseRefused = 0xFFFF;
constexpr std::uint8_t kSerialMouse = 2;

constexpr WarningLine kMouseConflictScreen[] = {
    {4, 36, kCp866Literal<"ZORVAD">.c_str()},
    {8, 16, kCp866Literal<"      Обнаружен конфликт с драйвером мыши!">.c_str()},
    {10, 16, kCp866Literal<"Корректная работа с программой не гарантируется.">.c_str()},
    {14, 16, kCp866Literal<"     Для продолжения работы нажмите Enter,">.c_str()},
    {16, 16, kCp866Literal<"     для выхода из программы нажмите Esc.">.c_str()},
};

constexpr WarningLine kPortBlockedScreen[] = {
    {4, 36, kCp866Literal<"ZORVAD">.c_str()},
    {8, 16, kCp866Literal<"      Ошибка в операционной системе!">.c_str()},
    {12, 16, kCp866Literal<"Доступ к последовательному порту блокирован.">.c_str()},
    {14, 16, kCp866Literal<"Возможно продолжение работы через прерывания ОС.">.c_str()},
    {16, 16, kCp866Literal<"Рекомендуется загрузить программу в другом режиме">.c_str()},
    {18, 16, kCp866Literal<"или под другой ОС.">.c_str()},
    {20, 16, kCp866Literal<"     Для продолжения работы нажмите Enter,">.c_str()},
    {22, 16, kCp866Literal<"     для выхода из программы нажмите Esc.">.c_str()},
};

pc::Registers mouseCall(std::uint16_t function) {
    pc::Registers regs;
    regs.ax = function;
    pc::callService(pc::kVectorMouse, regs);
    return regs;
}

// The device behind the port and why the system will not let us use it, for the warning.
std::string lineProblem(int port) {
    pc::Line* line = pc::attachedLine(port);
    if (line == nullptr) return {};
    std::string problem = line->problem();
    if (problem.empty()) return {};
    return pc::utf8ToCp866(line->deviceName() + ": " + problem);
}

void clearAfterWarning() {
    pc::text::setTextColour(colourMap[7]);
    pc::text::setBackgroundColour(colourMap[0]);
    pc::text::clearScreen();
}

}  // namespace

int probeMouseConflict(int port) {
    // A mouse found before: it conflicts when it has the port's interrupt line (mouseIrqClass -1: neither).
    if (mouseState != 0) return mouseIrqClass != -1 && mouseIrqClass == port ? 1 : 0;
    // A call that nobody serves leaves AX as it went in, so 21h coming back is taken as no mouse
    // driver.
    if (mouseCall(kMouseSoftwareReset).ax == kMouseSoftwareReset) {
        setMouseState(0);
        return 0;
    }
    setMouseState(1);
    pc::Registers info = mouseCall(kMouseDriverInfo);
    if (info.ax == kMouseRefused) return 0;
    mouseIrqClass = -1;
    // CH is the mouse type, CL its interrupt: a serial mouse on IRQ 4 gives 1 for port kCom1 and 0
    // for kCom2.
    if (info.ch != kSerialMouse) return 0;
    if (info.cl == pc::kIrqCom2) {
        mouseIrqClass = pc::kCom2;
        return port == pc::kCom2 ? 1 : 0;
    }
    if (info.cl == pc::kIrqCom1) {
        mouseIrqClass = pc::kCom1;
        return port == pc::kCom1 ? 1 : 0;
    }
    return 0;
}

// Returns 1 when there is no mouse, the driver refuses to be switched off, or there is nothing to
// switch.
int setMouseDriver(int off) {
    if (mouseState == 0) return 1;
    if (off) {
        if (mouseDriverDisabled != 0) return 1;
        if (mouseCall(kMouseDisable).ax == kMouseRefused) return 1;
        mouseDriverDisabled = 1;
        return 0;
    }
    if (mouseDriverDisabled != 1) return 1;
    mouseCall(kMouseEnable);
    mouseDriverDisabled = 0;
    return 0;
}

int startupChecks() {
    if (probeMouseConflict(settings.port) == 1 && setMouseDriver(1) != 0) {
        if (!showWarningScreen(kMouseConflictScreen, static_cast<int>(std::size(kMouseConflictScreen)), nullptr)) {
            clearAfterWarning();
            return 1;
        }
    }
    if (openPort() == 0) return 0;
    std::string problem = lineProblem(settings.port);
    int goOn = showWarningScreen(kPortBlockedScreen, static_cast<int>(std::size(kPortBlockedScreen)), problem.c_str());
    int result;
    if (goOn) {
        setBiosMode(1);
        // openPort hooks the vector even when it finds the port blocked, so it is unhooked here.
        // uartBase outlasts the closing, and biosTransfer picks its port by it.
        closePort();
        result = 0;
    } else {
        setBiosMode(0);
        result = 1;
    }
    clearAfterWarning();
    return result;
}

int releasePort() {
    // The port goes first: its saved vector was read after the mouse driver was switched off, so
    // it is put back before the driver returns. The result is 1 if the port was already closed, as
    // in INT 14h mode.
    int r = closePort();
    if (mouseDriverDisabled == 1) setMouseDriver(0);
    return r;
}

void resetStartupChecks() {
    mouseIrqClass = -1;
    mouseDriverDisabled = 0;
}

}  // namespace zorvad
