// What the program prints on its standard output for -?, as tests expect it.
#pragma once

#include <string>

namespace testsupport {

inline const std::string kHelpSwitchText =
    "\r\n\n zorvad.exe - программа проверки КУ ТРК"
    "\r\n\n zorvad.exe [-1|2, -9600|-4800|-2400|-19200, -m]"
    "\n -1 или -2   - использовать порт COM1 или COM2"
    "\n -19200,-9600,-4800 или -2400   - скорость обмена"
    "\n -m          - монохромный режим"
    "\n -?          - подсказка по ключам запуска программы"
    "\r\n ";

}  // namespace testsupport
