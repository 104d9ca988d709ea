// The Setup mode's working copy and its item table, shared by the mode's files: the items in
// SetupItems.cpp, the price entry in SetupPrice.cpp, F9 in SetupApply.cpp, the loop in SetupMode.cpp.
#pragma once

#include <array>
#include <string>

#include "base/Settings.h"

namespace zorvad {

inline constexpr int setupItemCount = 7;
inline constexpr int setupPriceItem = 6;

// Lives while the mode runs; nothing reaches `settings` before it is applied.
struct SetupState {
    Settings copy;
    int current = 1;
    int lastDrawn = 0;
    bool redraw = true;
    bool runAfterRedraw = false;  // a double press: run the item once it is drawn as current
    std::string priceText;        // the price editor's starting text
    int result = 0;
};

struct SetupItem {
    int row;
    const char* label;  // CP866, drawn at column 3
    int valueColumn;
    std::string (*valueText)(const Settings& copy);
    void (*run)(SetupState& state);
    bool (*enabled)(const Settings& copy);
};

// Index 0 is item 1.
extern const std::array<SetupItem, setupItemCount> setupItems;

const SetupItem& setupItem(int item);
// The item on a screen row, 0 for none.
int setupItemOnRow(int row);
bool setupItemEnabled(const SetupState& state, int item);
// The next (step 1) or previous (step -1) enabled item, wrapping round.
int nextEnabledItem(const SetupState& state, int from, int step);
void runSetupItem(SetupState& state, int item);

// Hundredths as text with a point before the last two digits: 5 "0.05", 800 "8.00".
std::string priceText(int hundredths);

// The price entry window (item 6).
void runPriceEntry(SetupState& state);
// Whether a trimmed price text the parser gave 0 for stands for a zero price (empty, "0", "0.00",
// ","), rather than a text the parser rejected.
bool isZeroPriceText(const std::string& text);

// F9 or a press on the menu area: applies the copy as far as the port checks allow and
// returns the mode's result (state.result, or 41 when the user left on a warning screen).
int applySetup(SetupState& state);

}  // namespace zorvad
