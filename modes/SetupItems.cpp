// The seven Setup items: where they sit, what their values read, what running them does.
#include <cstddef>
#include <string>

#include "base/SpeedTable.h"
#include "modes/SetupState.h"
#include "pc/Cp866.h"

namespace zorvad {
namespace {

// In CP866 code 251 is the root sign, which passes for a tick.
constexpr char kCheckMark = static_cast<char>(251);

constexpr const char* kPortTexts[] = {" COM1 ", " COM2 "};

std::string box(bool ticked) { return ticked ? std::string{'[', kCheckMark, ']'} : std::string("[ ]"); }

bool fullConformance(const Settings& s) { return s.extensionsEnabled == 0; }

// Any port value but 1 reads as COM1, so the index stays inside the two texts.
std::string portValue(const Settings& s) { return kPortTexts[s.port == 1 ? 1 : 0]; }
// Right-aligned in six cells and a blank: "  9600 ", " 19200 ".
std::string speedValue(const Settings& s) {
    // The text may have at most six characters: the subtraction is unsigned, so a longer one would
    // ask for a huge string rather than for no padding.
    const std::string text = lineSpeedOrFirst(s.speedCode).text;
    return std::string(6 - text.size(), ' ') + text + " ";
}
std::string conformanceValue(const Settings& s) { return box(fullConformance(s)); }
// Full conformance always polls first, whatever the flag says.
std::string precheckValue(const Settings& s) {
    return box(fullConformance(s) || (s.precheckEnabled == 1 && s.extensionsEnabled == 1));
}
std::string extraCommandsValue(const Settings& s) {
    return box(s.extraCommandsEnabled == 1 && s.extensionsEnabled == 1);
}
std::string priceValue(const Settings& s) { return priceText(s.price); }
std::string monochromeValue(const Settings& s) { return box(s.monochrome == 1); }

// Any value but 0 turns to 0, so the result is 0 or 1 whatever was there before.
int toggled(int flag) { return flag == 0 ? 1 : 0; }

void runPort(SetupState& st) { st.copy.port = toggled(st.copy.port); }
// Steps to the next speed code and starts again at 0 when the table has none, so a code behind a
// gap would not be reached.
void runSpeed(SetupState& st) {
    st.copy.speedCode = lineSpeedOfCode(st.copy.speedCode + 1) != nullptr ? st.copy.speedCode + 1 : 0;
}
// Turning full conformance on also forces the two dependent flags, polling on and extra commands
// off. Turning it off does not bring their earlier values back: items 4 and 5 become enabled with
// the forced ones.
void runConformance(SetupState& st) {
    if (st.copy.extensionsEnabled == 1) {
        st.copy.extensionsEnabled = 0;
        st.copy.precheckEnabled = 1;
        st.copy.extraCommandsEnabled = 0;
    } else {
        st.copy.extensionsEnabled = 1;
    }
}
void runPrecheck(SetupState& st) { st.copy.precheckEnabled = toggled(st.copy.precheckEnabled); }
void runExtraCommands(SetupState& st) { st.copy.extraCommandsEnabled = toggled(st.copy.extraCommandsEnabled); }
void runMonochrome(SetupState& st) { st.copy.monochrome = toggled(st.copy.monochrome); }

bool always(const Settings&) { return true; }
bool whileExtensionsAllowed(const Settings& s) { return !fullConformance(s); }

// The label fills columns 3 to 61. The largest price applySetup accepts, 999999, reads "9999.99"
// and takes columns 55 to 61, so it is covered too.
constexpr auto kPriceLabel = kCp866Literal<" Цена 1 литра топлива                                      ">;
// It reaches column 61 and so blanks out the old price before the new one is written.
static_assert(kPriceLabel.size() == 59);

}  // namespace

// The position in the table is the item number, so the price has to stay sixth to match
// setupPriceItem.
const std::array<SetupItem, setupItemCount> setupItems = {{
    {7, kCp866Literal<" Последовательный порт ">.c_str(), 30, portValue, runPort, always},
    {8, kCp866Literal<" Скорость обмена ">.c_str(), 30, speedValue, runSpeed, always},
    {11, kCp866Literal<" Полное соответствие протоколу версии 1.72 ">.c_str(), 55, conformanceValue, runConformance,
     always},
    {12, kCp866Literal<" Опрос состояния КУ ТРК перед посылкой команды ">.c_str(), 55, precheckValue, runPrecheck,
     whileExtensionsAllowed},
    {13, kCp866Literal<" Дополнительные команды КУ ТРК \"ВЕГУР\" ">.c_str(), 55, extraCommandsValue, runExtraCommands,
     whileExtensionsAllowed},
    {14, kPriceLabel.c_str(), 55, priceValue, runPriceEntry, always},
    {17, kCp866Literal<" Монохромный режим ">.c_str(), 30, monochromeValue, runMonochrome, always},
}};

// There is no range check here: item 0 would index far outside the table. Callers pass 1 to
// setupItemCount or go through setupItemEnabled, which tests the range before it looks the item
// up.
const SetupItem& setupItem(int item) { return setupItems[static_cast<std::size_t>(item - 1)]; }

int setupItemOnRow(int row) {
    for (int item = 1; item <= setupItemCount; ++item)
        if (setupItem(item).row == row) return item;
    return 0;
}

bool setupItemEnabled(const SetupState& state, int item) {
    return item >= 1 && item <= setupItemCount && setupItem(item).enabled(state.copy);
}

// Under full conformance a step of 1 from item 3 passes the disabled 4 and 5 and gives 6; from
// item 7 it wraps to 1. The count of tries ends the search when nothing is enabled, and the
// selection then stays put.
int nextEnabledItem(const SetupState& state, int from, int step) {
    int item = from;
    for (int tried = 0; tried < setupItemCount; ++tried) {
        item += step;
        if (item > setupItemCount) item = 1;
        if (item < 1) item = setupItemCount;
        if (setupItemEnabled(state, item)) return item;
    }
    return from;
}

void runSetupItem(SetupState& state, int item) {
    if (!setupItemEnabled(state, item)) return;
    setupItem(item).run(state);
    state.redraw = true;
}

std::string priceText(int hundredths) {
    std::string digits = std::to_string(hundredths < 0 ? 0 : hundredths);
    // Three digits at least, so that one stands before the point: 5 becomes "005" and then "0.05".
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    digits.insert(digits.size() - 2, 1, '.');
    return digits;
}

}  // namespace zorvad
