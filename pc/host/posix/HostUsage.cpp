// The usage lines of a POSIX host: device files, the terminal, the signals, ptys.
#include "pc/HostUsage.h"

namespace pc::usage {

// The one table is built on the first call, and later calls return the same object, so the
// reference may be kept until static objects are destroyed at exit.
const HostUsage& hostUsage() {
    // The initializers must follow the order in which HostUsage declares its members. Pieces
    // without a final newline (device, clientDefaultDevice, clientInterrupted) leave the line open
    // for the caller; the others end their last line themselves. Continuation lines carry their
    // own indentation, to be counted in characters, since a Cyrillic letter takes two bytes in
    // UTF-8. clientInterrupted names SIGQUIT, which SignalPipe's constructor does not catch: the
    // text holds only for a client that calls HostMachine::endOnQuit().
    static const HostUsage usage{
        .device = "последовательное устройство",
        .zorvadEnvironment =
            "  ZORVAD_COM1, ZORVAD_COM2    устройства COM1 и COM2, если не заданы параметрами\n"
            "                              (по умолчанию /dev/ttyS0 и /dev/ttyS1)\n"
            "  TERM                        тип терминала; нужен экран не меньше 80x25\n",
        .zorvadInterrupted =
            "выход по Ctrl-Break, по сигналу завершения или при потере терминала;\n"
            "      нет терминала, или терминал (его тип или кодировка) не может показать программу\n",
        .clientDefaultDevice = "/dev/ttyS0",
        .clientInterrupted = "Ctrl-C или сигналом SIGTERM, SIGHUP, SIGQUIT",
        .simSynopsis =
            "[--pty ПУТЬ | --device УСТРОЙСТВО] [--baud 2400|4800|9600|19200] [-v]\n"
            "                          [--tap ПУТЬ]\n",
        .simLineOptions =
            "  --pty ПУТЬ        создать pty и сделать ПУТЬ символической ссылкой на него\n"
            "                    (ссылка удаляется при выходе)\n"
            "  --device УСТРОЙСТВО\n"
            "                    работать на настоящем последовательном устройстве\n"
            "                    (без обоих параметров pty создаётся, его путь выводится)\n",
        .simTapOption =
            "  --tap ПУТЬ        ещё один pty (ПУТЬ - ссылка на него), куда идёт каждый байт линии\n"
            "                    в обе стороны, по порядку и в то время, когда он прошёл\n",
        .simFilesAndStop =
            "Переменные окружения: нет. Файлы: ПУТИ ссылок --pty и --tap; --replay только читается.\n"
            "Код выхода: 0 - остановлен по SIGINT, SIGTERM, SIGHUP или SIGQUIT, 1 - устройство\n"
            "не открылось или пропало, запись --replay не читается, 2 - неправильные параметры,\n"
            "3 - трасса -v не пишется (диск полон, предел размера файла).\n",
    };
    return usage;
}

}  // namespace pc::usage
