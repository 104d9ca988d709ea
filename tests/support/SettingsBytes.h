// The settings file's bytes as tests write and expect them: the signature, then the fields.
#pragma once

#include <vector>

#include "base/Settings.h"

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

// The file of `s`, spelled out field by field rather than taken from the code under test.
inline Bytes settingsFileOf(const zorvad::Settings& s) {
    Bytes fields;
    auto word = [&fields](int v) {
        fields.push_back(static_cast<unsigned char>(v & 0xFF));
        fields.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    };
    word(s.port);
    word(s.speedCode);
    word(s.extensionsEnabled);
    word(s.precheckEnabled);
    word(s.extraCommandsEnabled);
    for (int k = 0; k < 4; ++k)
        fields.push_back(static_cast<unsigned char>((static_cast<unsigned>(s.price) >> (8 * k)) & 0xFF));
    word(s.monochrome);
    return settingsFile(fields);
}

}  // namespace testsupport
