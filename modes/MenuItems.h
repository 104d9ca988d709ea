// The six items of the main menu bar: their texts, prompts and where they sit on row 2.
#pragma once

#include <array>
#include <cstddef>

#include "pc/Cp866.h"

namespace zorvad {

struct MenuItem {
    const char* text;    // CP866, drawn on the bar as it stands
    int width;           // columns the item takes on the bar
    const char* prompt;  // CP866, shown on the status line when the item is selected
};

inline constexpr int menuItemCount = 6;
inline constexpr int menuItemPoll = 1;
inline constexpr int menuItemRun = 2;
inline constexpr int menuItemCommands = 3;
inline constexpr int menuItemSetup = 4;
inline constexpr int menuItemHelp = 5;
inline constexpr int menuItemExit = 6;

// Index 0 is item 1.
inline constexpr std::array<MenuItem, menuItemCount> menuItems = {{
    {kCp866Literal<" Опрос ">.c_str(), static_cast<int>(kCp866Literal<" Опрос ">.size()),
     kCp866Literal<"Опрос состояния подключенных КУ ТРК, вывод доступной информации">.c_str()},
    {kCp866Literal<" Прогон ">.c_str(), static_cast<int>(kCp866Literal<" Прогон ">.size()),
     kCp866Literal<"Автоматический прогон подключенных КУ ТРК со вводом дозы">.c_str()},
    {kCp866Literal<" Команды ">.c_str(), static_cast<int>(kCp866Literal<" Команды ">.size()),
     kCp866Literal<"Передача отдельных команд \"Универсального протокола\" ">.c_str()},
    {kCp866Literal<" Настройка ">.c_str(), static_cast<int>(kCp866Literal<" Настройка ">.size()),
     kCp866Literal<"Настройка параметров работы программы">.c_str()},
    {kCp866Literal<" Помощь ">.c_str(), static_cast<int>(kCp866Literal<" Помощь ">.size()),
     kCp866Literal<"Назначение клавиш и работа с программой (F1 во всех режимах) ">.c_str()},
    {kCp866Literal<" Выход ">.c_str(), static_cast<int>(kCp866Literal<" Выход ">.size()),
     kCp866Literal<"Выход из программы (F10 во всех режимах) ">.c_str()},
}};

// The item under a column of the bar, 1..6, or 0 right of the last item.
constexpr int menuItemAt(int column) {
    int end = 1;
    for (int i = 0; i < menuItemCount; ++i) {
        end += menuItems[static_cast<std::size_t>(i)].width;
        if (column < end) return i + 1;
    }
    return 0;
}

static_assert(menuItemAt(1) == 1 && menuItemAt(7) == 1 && menuItemAt(8) == 2);
static_assert(menuItemAt(44) == 6 && menuItemAt(50) == 6 && menuItemAt(51) == 0);

}  // namespace zorvad
