#include "screen/About.h"

#include "base/Version.h"
#include "pc/Cp866.h"
#include "screen/Keyboard.h"
#include "screen/Screen.h"
#include "screen/ScreenSlots.h"
#include "screen/Window.h"

namespace zorvad {
namespace {

constexpr int kAboutSlot = 1;
// At the PC timer's 18.2 ticks a second this is about 549 seconds.
constexpr int kAboutTicks = 10000;  // about nine minutes

struct AboutLine {
    int row;
    const char* text;
};

constexpr AboutLine kAboutLines[] = {
    {8, kCp866Literal<"Программа проверки КУ ТРК серии ВЕГУР">.c_str()},
    {10, kCp866Literal<"Версия " ZORVAD_VERSION>.c_str()},
    {12, kCp866Literal<"(C) Разработчики ZORVAD. Все права защищены.">.c_str()},
    {14, kCp866Literal<"Автор: группа разработки ZORVAD">.c_str()},
};
constexpr int kAboutColumn = 20;

}  // namespace

int showAbout() {
    saveScreen(kAboutSlot);
    setWindowTitle("");
    drawWindow(10, 6, 70, 16, 15, 1);
    setTextColours(15, 1);
    for (const AboutLine& line : kAboutLines) {
        setTextPosition(line.row, kAboutColumn);
        putText(line.text);
    }
    waitKeyOrClick(kAboutTicks);
    restoreScreen(kAboutSlot);
    return 0;
}

}  // namespace zorvad
