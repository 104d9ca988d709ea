/*
 * Turns the codes a status poll works with into text: a state character or an exchange result into
 * a status text, a model code into a designation. Each lookup walks a small constant table and has
 * a fallback, so an unlisted code still gives something to show. The status texts are checked for
 * width at compile time; the designations vary in length.
 */
#include "modes/StatusTexts.h"

#include "link/ExchangeResult.h"
#include "pc/Cp866.h"

namespace zorvad {

namespace {

struct StateText {
    char state;
    const char* text;
};

constexpr auto kUnknownState = "Состояние неизвестно    "_cp;

constexpr StateText kStateTexts[] = {
    {'1', "Готовность              "_cp.c_str()}, {'2', "Остаток дозы            "_cp.c_str()},
    {'3', "Пуск                    "_cp.c_str()}, {'4', "Останов                 "_cp.c_str()},
    {'5', "Сброс (дозы нет)        "_cp.c_str()}, {'6', "Авария                  "_cp.c_str()},
    {'7', "До полного бака останов "_cp.c_str()},
};

struct ErrorText {
    int result;
    const char* text;
};

constexpr auto kExcluded = "Исключен из опроса      "_cp;
constexpr auto kNoLink = "Нет связи               "_cp;
constexpr auto kUnknownError = "Неизвестная ошибка      "_cp;

// The code exchangeSkipped covers excluded controllers as well, yet here it reads as no link;
// pollController writes excludedText itself for those.
constexpr ErrorText kErrorTexts[] = {
    {exchangeSkipped, kNoLink.c_str()},
    {exchangeNoLink, kNoLink.c_str()},
    {exchangeWrongNumber, "Ошибочный номер ТРК     "_cp.c_str()},
    {exchangeWrongCommand, "Ошибочная команда       "_cp.c_str()},
    {exchangeWrongCheck, "Ошибка контрольной суммы"_cp.c_str()},
    {exchangeBadReply, "Ошибка формата команды  "_cp.c_str()},
};

constexpr std::size_t width(const char* text) {
    std::size_t n = 0;
    while (text[n] != '\0') ++n;
    return n;
}

// The three texts outside the tables are named one by one. kNoLink needs no test of its own, since
// the error table holds it.
constexpr bool allTextsFullWidth() {
    for (const StateText& t : kStateTexts)
        if (width(t.text) != kStateTextWidth) return false;
    for (const ErrorText& t : kErrorTexts)
        if (width(t.text) != kStateTextWidth) return false;
    return width(kUnknownState.c_str()) == kStateTextWidth && width(kExcluded.c_str()) == kStateTextWidth &&
           width(kUnknownError.c_str()) == kStateTextWidth;
}
static_assert(allTextsFullWidth(), "a state text is not 24 characters wide");

struct Model {
    int code;
    const char* designation;
};

// Only 301 and 302 differ from what the fallback in modelDesignation would build: 302 gives
// "-30.2", not "-302".
constexpr Model kModels[] = {
    {30, "-30"}, {34, "-34"}, {40, "-40"}, {42, "-42"}, {60, "-60"}, {301, "-30.1"}, {302, "-30.2"}, {150, "-150"},
};

}  // namespace

const char* const excludedText = kExcluded.c_str();
const char* const noLinkText = kNoLink.c_str();

const char* stateTextOf(char state) {
    for (const StateText& t : kStateTexts)
        if (t.state == state) return t.text;
    return kUnknownState.c_str();
}

const char* errorTextOf(int result) {
    for (const ErrorText& t : kErrorTexts)
        if (t.result == result) return t.text;
    return kUnknownError.c_str();
}

std::string modelDesignation(int modelCode) {
    for (const Model& m : kModels)
        if (m.code == modelCode) return m.designation;
    return "-" + std::to_string(modelCode);
}

}  // namespace zorvad
