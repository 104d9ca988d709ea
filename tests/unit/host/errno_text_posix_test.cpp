// The program's own reasons for errno values, whatever the system's locale: a device's words where
// it is a serial device being opened, and the system's number where there is no text.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "pc/host/posix/ErrnoText.h"

namespace {

using pc::host::deviceErrnoText;
using pc::host::errnoText;

TEST(ErrnoText, ADeviceBeingOpenedHasItsOwnWords) {
    EXPECT_EQ(errnoText(ENOENT), "нет такого файла или папки");
    EXPECT_EQ(deviceErrnoText(ENOENT), "нет такого устройства");
    for (int denied : {EACCES, EPERM})
        EXPECT_EQ(deviceErrnoText(denied), "доступ запрещён (пользователь должен быть в группе dialout)") << denied;
    for (int busy : {EBUSY, EWOULDBLOCK}) EXPECT_EQ(deviceErrnoText(busy), "устройство занято другой программой");
    EXPECT_EQ(deviceErrnoText(ENOSPC), errnoText(ENOSPC));
    EXPECT_EQ(errnoText(ENOSPC), "на диске нет места");
}

TEST(ErrnoText, AValueWithoutATextGivesItsNumberAndTheSystemsWords) {
    const std::string text = errnoText(4093);
    EXPECT_EQ(text.rfind("ошибка системы 4093 (", 0), 0u) << text;
    EXPECT_EQ(text.back(), ')');
}

}  // namespace
