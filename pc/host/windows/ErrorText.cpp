// The reasons the programs meet on files and COM ports, as a table.
#include "pc/host/windows/ErrorText.h"

#include <windows.h>

#include "pc/host/ReasonTable.h"

namespace pc::host {
namespace {

// Several codes may share one text, as ERROR_DISK_FULL and ERROR_HANDLE_DISK_FULL do, so a text
// can't be turned back into its code. The words speak of files and devices in general;
// portErrorText answers for some of these codes before the table is asked.
constexpr Reason<DWORD> kReasons[] = {
    {ERROR_FILE_NOT_FOUND, "нет такого файла"},
    {ERROR_PATH_NOT_FOUND, "нет такой папки"},
    {ERROR_INVALID_DRIVE, "нет такого диска"},
    {ERROR_BAD_NETPATH, "сетевой путь не найден"},
    {ERROR_BAD_NET_NAME, "сетевое имя не найдено"},
    {ERROR_BAD_UNIT, "нет такого устройства"},
    {ERROR_DEV_NOT_EXIST, "устройство недоступно"},
    {ERROR_DEVICE_NOT_CONNECTED, "устройство не подключено"},
    {ERROR_NOT_READY, "устройство не готово"},
    {ERROR_GEN_FAILURE, "устройство не работает"},
    {ERROR_BAD_COMMAND, "устройство не принимает команду"},
    {ERROR_ACCESS_DENIED, "доступ запрещён"},
    {ERROR_SHARING_VIOLATION, "файл занят другой программой"},
    {ERROR_LOCK_VIOLATION, "файл заблокирован другой программой"},
    {ERROR_WRITE_PROTECT, "диск защищён от записи"},
    {ERROR_DISK_FULL, "на диске нет места"},
    {ERROR_HANDLE_DISK_FULL, "на диске нет места"},
    {ERROR_FILE_TOO_LARGE, "файл слишком велик"},
    {ERROR_FILENAME_EXCED_RANGE, "слишком длинное имя или путь"},
    {ERROR_INVALID_NAME, "недопустимое имя файла"},
    {ERROR_DIRECTORY, "недопустимое имя папки"},
    {ERROR_FILE_EXISTS, "файл уже есть"},
    {ERROR_ALREADY_EXISTS, "файл уже есть"},
    {ERROR_NOT_ENOUGH_MEMORY, "не хватает памяти"},
    {ERROR_OUTOFMEMORY, "не хватает памяти"},
    {ERROR_NO_SYSTEM_RESOURCES, "не хватает ресурсов системы"},
    {ERROR_OPERATION_ABORTED, "операция прервана"},
    {ERROR_INVALID_PARAMETER, "неверный параметр"},
    {ERROR_INVALID_HANDLE, "неверный дескриптор"},
    {ERROR_NOT_SUPPORTED, "не поддерживается"},
    {ERROR_BROKEN_PIPE, "канал закрыт"},
    {ERROR_NO_DATA, "канал закрывается"},
    {ERROR_SEM_TIMEOUT, "время ожидания истекло"},
    {ERROR_COUNTER_TIMEOUT, "время ожидания истекло"},
};

}  // namespace

// Works only from the code passed in and never asks GetLastError itself, so the caller must take
// the code before another Win32 call can replace it.
std::string errorText(unsigned long error) {
    if (const char* text = reasonFor<DWORD>(kReasons, static_cast<DWORD>(error))) return text;
    // The decimal code stays in the text, so failures the table doesn't list can still be told
    // apart: 9999 ends in "9999".
    return "ошибка Windows " + std::to_string(error);
}

// The switch comes before the table because the table's words would mislead for a port:
// ERROR_FILE_NOT_FOUND would speak of a missing file.
std::string portErrorText(unsigned long error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_UNIT: return "нет такого порта";
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION: return "порт занят другой программой или доступ запрещён";
        // Codes that mean the same for a port as for a file, such as ERROR_GEN_FAILURE, keep the
        // table's text or the numbered fallback.
        default: return errorText(error);
    }
}

}  // namespace pc::host
