// Arbitrary settings-file contents: read all or nothing, every value in range, and what
// was read writes back as the same 27 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/Settings.h"
#include "base/SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorvad;
    Settings before;
    before.price = 4321;
    Settings out = before;
    int r = decodeSettings(data, size, out);
    if (r != 0 && r != 2) std::abort();
    if (r == 2) {
        if (std::memcmp(&out, &before, sizeof out) != 0) std::abort();
        return 0;
    }
    if (size < kSettingsFileSize) std::abort();  // a short file can never be valid
    if (out.port < 0 || out.port > 1 || out.speedCode < 0 || out.speedCode > 3 || out.extensionsEnabled < 0 ||
        out.extensionsEnabled > 1 || out.precheckEnabled < 0 || out.precheckEnabled > 1 ||
        out.extraCommandsEnabled < 0 || out.extraCommandsEnabled > 1 || out.price < 0 || out.price > 999999 ||
        out.monochrome < 0 || out.monochrome > 1)
        std::abort();
    SettingsBytes again = encodeSettings(out);
    if (std::memcmp(again.data(), data, kSettingsFileSize) != 0) std::abort();
    return 0;
}
