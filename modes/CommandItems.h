// The Commands mode's list: eleven items with their hot letters, and the keys that choose each command.
#pragma once

#include <array>
#include <cstddef>

#include "pc/Cp866.h"
#include "screen/Keys.h"

namespace zorvad {

struct CommandItem {
    const char* text;  // CP866, 23 characters
    char command;      // the command character executeCommand sends
    char hotLetter;    // CP866, drawn highlighted over the same letter of the text
    int hotPosition;   // 0 = the first character of the text
};

inline constexpr int commandItemCount = 11;
inline constexpr int basicCommandCount = 8;  // without the additional ВЕГУР commands

// Index 0 is item 1.
inline constexpr std::array<CommandItem, commandItemCount> commandItems = {{
    {kCp866Literal<" Доза                  ">.c_str(), '1', "Д"_cp[0], 1},
    {kCp866Literal<" Установка             ">.c_str(), '3', "У"_cp[0], 1},
    {kCp866Literal<" Тест                  ">.c_str(), '4', "Т"_cp[0], 1},
    {kCp866Literal<" Пуск                  ">.c_str(), '5', "П"_cp[0], 1},
    {kCp866Literal<" Останов               ">.c_str(), '6', "О"_cp[0], 1},
    {kCp866Literal<" Сброс                 ">.c_str(), '7', "С"_cp[0], 1},
    {kCp866Literal<" До полного бака       ">.c_str(), '9', "б"_cp[0], 12},
    {kCp866Literal<" Общий останов         ">.c_str(), '0', "щ"_cp[0], 3},
    {kCp866Literal<" Расширенный тест      ">.c_str(), 'T', "Р"_cp[0], 1},
    {kCp866Literal<" Запрос параметров ТРК ">.c_str(), '8', "З"_cp[0], 1},
    {kCp866Literal<" Запрос версии         ">.c_str(), 'U', "в"_cp[0], 8},
}};

constexpr Key letter(char cp866) { return charKey(static_cast<unsigned char>(cp866)); }

// Keys that send a command: the Cyrillic letter in both cases, the Latin letter on the same key of
// the Russian layout in both cases, and that key with Alt. They act whether or not the list shows
// the command.
inline constexpr KeyBinding<char> commandLetterKeys[] = {
    {letter("Д"_cp[0]), '1'}, {letter("д"_cp[0]), '1'}, {charKey('L'), '1'}, {charKey('l'), '1'}, {extKey(38), '1'},
    {letter("У"_cp[0]), '3'}, {letter("у"_cp[0]), '3'}, {charKey('E'), '3'}, {charKey('e'), '3'}, {extKey(18), '3'},
    {letter("Т"_cp[0]), '4'}, {letter("т"_cp[0]), '4'}, {charKey('N'), '4'}, {charKey('n'), '4'}, {extKey(49), '4'},
    {letter("П"_cp[0]), '5'}, {letter("п"_cp[0]), '5'}, {charKey('G'), '5'}, {charKey('g'), '5'}, {extKey(34), '5'},
    {letter("О"_cp[0]), '6'}, {letter("о"_cp[0]), '6'}, {charKey('J'), '6'}, {charKey('j'), '6'}, {extKey(36), '6'},
    {letter("С"_cp[0]), '7'}, {letter("с"_cp[0]), '7'}, {charKey('C'), '7'}, {charKey('c'), '7'}, {extKey(46), '7'},
    {letter("Б"_cp[0]), '9'}, {letter("б"_cp[0]), '9'}, {charKey(','), '9'}, {charKey('<'), '9'}, {extKey(51), '9'},
    {letter("Щ"_cp[0]), '0'}, {letter("щ"_cp[0]), '0'}, {charKey('O'), '0'}, {charKey('o'), '0'}, {extKey(24), '0'},
    {letter("Р"_cp[0]), 'T'}, {letter("р"_cp[0]), 'T'}, {charKey('H'), 'T'}, {charKey('h'), 'T'}, {extKey(35), 'T'},
    {letter("З"_cp[0]), '8'}, {letter("з"_cp[0]), '8'}, {charKey('P'), '8'}, {charKey('p'), '8'}, {extKey(25), '8'},
    {letter("В"_cp[0]), 'U'}, {letter("в"_cp[0]), 'U'}, {charKey('D'), 'U'}, {charKey('d'), 'U'}, {extKey(32), 'U'},
};

// The hot letter of each item really is that letter of its text.
constexpr bool hotLettersMatch() {
    for (const CommandItem& item : commandItems)
        if (item.text[item.hotPosition] != item.hotLetter) return false;
    return true;
}
static_assert(hotLettersMatch());

}  // namespace zorvad
