#include "base/SettingsFile.h"

#include <cstring>

#include "base/SpeedTable.h"
#include "pc/HostFile.h"

namespace zorvad {

int settingsLoaded = 0;

namespace {

constexpr char kSignature[11] = {'Z', 'O', 'R', 'V', 'A', 'D', '_', '1', '.', '1', '\0'};

// One 16-bit field of the file: where it sits, the record's member, its range.
struct WordField {
    std::size_t offset;
    int Settings::*member;
    int maximum;
};

constexpr WordField kWordFields[] = {
    {11, &Settings::port, 1},
    {13, &Settings::speedCode, kHighestSpeedCode},
    {15, &Settings::extensionsEnabled, 1},
    {17, &Settings::precheckEnabled, 1},
    {19, &Settings::extraCommandsEnabled, 1},
    {25, &Settings::monochrome, 1},
};
constexpr std::size_t kPriceOffset = 21;
constexpr int kPriceMaximum = 999999;

std::uint8_t byteAt(const std::uint8_t* data, std::size_t size, std::size_t i) {
    return i < size ? data[i] : 0xFF;  // a read past the end gives FFh
}

}  // namespace

SettingsBytes encodeSettings(const Settings& values) {
    SettingsBytes bytes{};
    std::memcpy(bytes.data(), kSignature, sizeof kSignature);
    for (const WordField& field : kWordFields) {
        auto v = static_cast<std::uint32_t>(values.*field.member);
        bytes[field.offset] = static_cast<std::uint8_t>(v);
        bytes[field.offset + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    auto price = static_cast<std::uint32_t>(values.price);
    for (std::size_t k = 0; k < 4; ++k) bytes[kPriceOffset + k] = static_cast<std::uint8_t>(price >> (8 * k));
    return bytes;
}

int decodeSettings(const std::uint8_t* data, std::size_t size, Settings& out) {
    for (std::size_t i = 0; i < sizeof kSignature; ++i)
        if (byteAt(data, size, i) != static_cast<std::uint8_t>(kSignature[i])) return 2;
    Settings read = out;
    for (const WordField& field : kWordFields) {
        int v = byteAt(data, size, field.offset) + 256 * byteAt(data, size, field.offset + 1);
        if (v > field.maximum) return 2;
        read.*field.member = v;
    }
    std::uint32_t price = 0;
    for (std::size_t k = 0; k < 4; ++k)
        price |= static_cast<std::uint32_t>(byteAt(data, size, kPriceOffset + k)) << (8 * k);
    auto signedPrice = static_cast<std::int32_t>(price);
    if (signedPrice < 0 || signedPrice > kPriceMaximum) return 2;
    read.price = signedPrice;
    out = read;
    return 0;
}

namespace {

int readFile(Settings& out) {
    // No kind of file may hold the start (a named pipe, a device): only a regular file is read.
    SettingsBytes bytes{};
    long got = pc::readRegularFile(kSettingsFileName, bytes.data(), bytes.size());
    if (got < 0) return 1;
    return decodeSettings(bytes.data(), static_cast<std::size_t>(got), out);
}

int writeFile() {
    // Only a regular file the user may read and write is replaced, and only by a complete new one.
    SettingsBytes bytes = encodeSettings(settings);
    return pc::replaceFile(kSettingsFileName, bytes.data(), bytes.size()) ? 0 : 1;
}

}  // namespace

int readSettings() {
    Settings read = settings;
    const int result = readFile(read);
    if (result == 0) useSettings(read);
    settingsLoaded = result == 0 ? 1 : 0;
    return result;
}

int writeSettings() {
    const int result = writeFile();
    if (result == 0) settingsLoaded = 1;
    return result;
}

void resetSettingsFile() { settingsLoaded = 0; }

}  // namespace zorvad
