// The settings file "zorvad.cfg": 27 bytes, signature then the seven settings little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/Settings.h"

namespace zorvad {

inline constexpr const char* kSettingsFileName = "zorvad.cfg";
inline constexpr std::size_t kSettingsFileSize = 27;
using SettingsBytes = std::array<std::uint8_t, kSettingsFileSize>;

// 1 when the file was read at start-up or written (by the Setup mode) since; decides
// whether shutdown writes the file. readSettings and writeSettings keep it.
extern int settingsLoaded;

// 0 read and applied; 1 the file cannot be opened; 2 invalid (signature, range, too short).
// On 1 and 2 nothing in `settings` changes. settingsLoaded: 1 after 0, otherwise 0.
int readSettings();
// 0 written, and settingsLoaded 1; 1 not. The old file is replaced only by a complete new one.
int writeSettings();

// The file's bytes for a record.
SettingsBytes encodeSettings(const Settings& values);
// Checks file contents (bytes past `size` read as FFh); 0 and `out` filled, or 2.
int decodeSettings(const std::uint8_t* data, std::size_t size, Settings& out);

// Load-time state: settingsLoaded 0.
void resetSettingsFile();

}  // namespace zorvad
