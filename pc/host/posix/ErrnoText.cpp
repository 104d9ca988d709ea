// The reasons the programs meet on files, serial devices and ptys, as a table.
#include "pc/host/posix/ErrnoText.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "pc/host/ReasonTable.h"

namespace pc::host {
namespace {

// EAGAIN also covers EWOULDBLOCK, the same number on Linux, so that name needs no row of its own.
constexpr Reason<int> kReasons[] = {
    {ENOENT, "нет такого файла или папки"},
    {ENOTDIR, "в пути не папка"},
    {EISDIR, "это папка"},
    {EACCES, "доступ запрещён"},
    {EPERM, "операция не разрешена"},
    {EEXIST, "файл уже есть"},
    {ENOSPC, "на диске нет места"},
    {EDQUOT, "превышена квота диска"},
    {EROFS, "файловая система только для чтения"},
    {EFBIG, "файл слишком велик"},
    {ENAMETOOLONG, "слишком длинное имя или путь"},
    {ELOOP, "слишком много ссылок в пути"},
    {EMFILE, "открыто слишком много файлов"},
    {ENFILE, "открыто слишком много файлов"},
    {ENOMEM, "не хватает памяти"},
    {EIO, "ошибка ввода-вывода"},
    {ENXIO, "устройство не подключено"},
    {ENODEV, "нет такого устройства"},
    {EBUSY, "устройство занято"},
    {EAGAIN, "ресурс временно недоступен"},
    {ENOTTY, "не терминал"},
    {EINVAL, "неверный параметр"},
    {EINTR, "прервано сигналом"},
    {EPIPE, "канал закрыт"},
    {ETIMEDOUT, "время ожидания истекло"},
    {ECONNREFUSED, "соединение отвергнуто"},
    {EADDRINUSE, "адрес уже занят"},
};

}  // namespace

std::string errnoText(int error) {
    if (const char* text = reasonFor<int>(kReasons, error)) return text;
    // The number stays in the text because strerror() follows the locale: ESPIPE, which has no
    // row, gives 29 and "Illegal seek" in the C locale. Its buffer may be reused by a later call,
    // so the words are copied into the result at once.
    return "ошибка системы " + std::to_string(error) + " (" + std::strerror(error) + ")";
}

// Rewords only the codes that mean something narrower for a device; others, such as EIO, fall
// through to errnoText().
std::string deviceErrnoText(int error) {
    switch (error) {
        case ENOENT: return "нет такого устройства";
        case EACCES:
        case EPERM: return "доступ запрещён (пользователь должен быть в группе dialout)";
        // A non-blocking flock() fails with EWOULDBLOCK while another process holds the lock; the
        // general table would call that only temporarily unavailable.
        case EBUSY:
        case EWOULDBLOCK: return "устройство занято другой программой";
        default: return errnoText(error);
    }
}

}  // namespace pc::host
