// The usage lines of Windows: COM ports, the console, Ctrl-C, Ctrl-Break and closing the window.
#include "pc/HostUsage.h"

namespace pc::usage {

// The caller gets a reference to one object that lives until the program ends, so it may keep the
// reference and the texts in it without copying.
const HostUsage& hostUsage() {
    // Built on the first call, once even if several threads make it together. The designated
    // initializers have to stay in the order in which HostUsage declares its fields. Backslashes
    // are doubled for the compiler: the device text prints as \\.\COM12. The texts carry their own
    // line breaks and column spacing, so a changed line must be aligned by hand.
    static const HostUsage usage{
        .device = "COM-порт (COM7, \\\\.\\COM12)",
        .zorvadEnvironment =
            "  ZORVAD_COM1, ZORVAD_COM2    COM-порты COM1 и COM2 программы, если не заданы\n"
            "                              параметрами (по умолчанию COM1 и COM2)\n"
            "Консоль: окно не меньше 80x25 (меньшее программа растягивает, если может).\n",
        .zorvadInterrupted =
            "выход по Ctrl-Break или Ctrl-C, при закрытии окна консоли; нет консоли\n"
            "      (стандартный ввод и вывод - не окно консоли)\n",
        .clientDefaultDevice = "COM1",
        .clientInterrupted = "Ctrl-C, Ctrl-Break или закрытием окна консоли",
        .simSynopsis = "--device COM-ПОРТ [--baud 2400|4800|9600|19200] [-v]\n",
        .simLineOptions =
            "  --device COM-ПОРТ работать на COM-порту (COM8, \\\\.\\COM12); обязателен: в Windows\n"
            "                    линию дают два порта нуль-модемного кабеля или пары виртуальных\n",
        .simTapOption = "",
        .simFilesAndStop =
            "Переменные окружения: нет. Файлы: --replay только читается.\n"
            "Код выхода: 0 - остановлен по Ctrl-C, Ctrl-Break или закрытием окна консоли,\n"
            "1 - порт не открылся или пропал, запись --replay не читается, 2 - неправильные\n"
            "параметры, 3 - трасса -v не пишется (диск полон).\n",
    };
    return usage;
}

}  // namespace pc::usage
