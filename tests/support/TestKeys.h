// The named keys of screen/Keys.h as the test machine types them: a character code, or 0 and a scan
// code.
#pragma once

#include <cstdint>

#include "screen/Keys.h"

namespace testkeys {

// Reduces the program's own key definitions to the single number the test machine takes for each
// key. Taking them from screen/Keys.h keeps the tests in step when a code changes there. The two
// groups are not interchangeable: these are character codes, passed to key().
inline constexpr std::uint8_t kBackspace = zorvad::keys::backspace.code, kTab = zorvad::keys::tab.code,
                              kEnter = zorvad::keys::enter.code, kEsc = zorvad::keys::esc.code,
                              kSpace = zorvad::keys::space.code;

// Scan codes of keys that have no character, passed to extendedKey(); given to key() they would be
// typed as ordinary characters.
inline constexpr int kShiftTab = zorvad::keys::shiftTab.scan, kAltX = zorvad::keys::altX.scan,
                     kF1 = zorvad::keys::f1.scan, kF2 = zorvad::keys::f2.scan, kF7 = zorvad::keys::f7.scan,
                     kF8 = zorvad::keys::f8.scan, kF9 = zorvad::keys::f9.scan, kF10 = zorvad::keys::f10.scan,
                     kHome = zorvad::keys::home.scan, kUp = zorvad::keys::up.scan, kPgUp = zorvad::keys::pageUp.scan,
                     kLeft = zorvad::keys::left.scan, kRight = zorvad::keys::right.scan, kEnd = zorvad::keys::end.scan,
                     kDown = zorvad::keys::down.scan, kPgDn = zorvad::keys::pageDown.scan,
                     kInsert = zorvad::keys::insert.scan, kDelete = zorvad::keys::del.scan,
                     kAltF4 = zorvad::keys::altF4.scan, kCtrlLeft = zorvad::keys::ctrlLeft.scan,
                     kCtrlRight = zorvad::keys::ctrlRight.scan;

}  // namespace testkeys
