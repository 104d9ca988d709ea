// The settings file's bytes as tests write and expect them: the signature, then the fields.
#pragma once

#include <vector>

namespace testsupport {

using Bytes = std::vector<unsigned char>;

inline const Bytes kSettingsSignature = {'Z', 'O', 'R', 'V', 'A', 'D', '_', '1', '.', '1', 0};

// The signature followed by the 16 bytes of the seven fields (little-endian).
inline Bytes settingsFile(const Bytes& fields) {
    Bytes bytes = kSettingsSignature;
    bytes.insert(bytes.end(), fields.begin(), fields.end());
    return bytes;
}

// COM1, 9600 baud, extensions, pre-check and extra commands on, price 800, colour.
inline const Bytes kDefaultSettingsFile = settingsFile({0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0x20, 0x03, 0, 0, 0, 0});

}  // namespace testsupport
