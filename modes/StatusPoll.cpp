#include "modes/StatusPoll.h"

#include <cstdint>
#include <cstring>

#include "base/LineAddresses.h"
#include "base/Random.h"
#include "base/Settings.h"
#include "link/Exchange.h"
#include "link/Frame.h"
#include "modes/ControllerTable.h"
#include "modes/StatusTexts.h"

namespace zorvad {

namespace {

constexpr int kModelWithoutExtendedTurns = 150;  // asked for "T" only when a mode requests it
constexpr int kModelWithSecondDipGroup = 302;
constexpr std::size_t kVersionCode = 5;  // "U" reply: model code in bytes 5..7, version in 8..10
constexpr std::size_t kVersionDigits = 8;
constexpr std::size_t kCircuit = 19;  // "T" reply: the circuit character

// Reply bytes go into texts that are shown as C strings; a NUL would cut a field short and leave
// the previous value on screen.
char shown(std::uint8_t byte) { return byte == 0 ? ' ' : static_cast<char>(byte); }

void setText(char* field, const char* text) { std::strcpy(field, text); }

void blankNumbers(ControllerSlot& slot) {
    setText(slot.priceText, "       ");
    setText(slot.doseText, "       ");
}

// Leading zeros blanked from the left, over the first `blankable` characters only.
void numberText(char* out, std::size_t from, std::size_t integerDigits, std::size_t decimals, std::size_t blankable) {
    std::size_t o = 0;
    bool leading = true;
    for (std::size_t k = 0; k < integerDigits; ++k) {
        const std::uint8_t byte = replyFrame[from + k];
        leading = leading && k < blankable && byte == '0';
        out[o++] = leading ? ' ' : shown(byte);
    }
    out[o++] = '.';
    for (std::size_t k = 0; k < decimals; ++k) out[o++] = shown(replyFrame[from + integerDigits + k]);
    out[o] = '\0';
}

int hexValue(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;  // lower case included: the controllers send upper case only
}

void decodeCircuits(ControllerSlot& slot, std::uint8_t circuit) {
    const int value = hexValue(circuit);
    for (int k = 0; k < 4; ++k) slot.circuits[k] = static_cast<std::uint8_t>(value < 0 ? 2 : (value >> k) & 1);
}

// A plain Test carries no circuit states.
void clearCircuits(ControllerSlot& slot) {
    slot.circuitChar = 0;
    for (auto& c : slot.circuits) c = 2;
}

void clearExtendedData(ControllerSlot& slot) {
    clearCircuits(slot);
    std::memset(slot.paramChars, 0, sizeof slot.paramChars);
    slot.dipGroups = 0;
    slot.modelCode = 0;
}

int digitValue(std::uint8_t byte) { return static_cast<int>(byte) - '0'; }

void decodeVersionReply(ControllerSlot& slot) {
    const Frame& r = replyFrame;
    slot.modelCode = digitValue(r[kVersionCode]) * 100 + digitValue(r[kVersionCode + 1]) * 10 +
                     digitValue(r[kVersionCode + 2]);
    const std::uint8_t tens = r[kVersionDigits];
    slot.versionText[0] = tens == '0' ? ' ' : shown(tens);
    slot.versionText[1] = shown(r[kVersionDigits + 1]);
    slot.versionText[2] = '.';
    slot.versionText[3] = shown(r[kVersionDigits + 2]);
    slot.versionText[4] = '\0';
    // DIP switches as raw bytes, lowest switch in bit 0 of byte 20.
    slot.dipNibbles[0] = r[20] % 16;
    slot.dipNibbles[1] = r[20] / 16;
    slot.dipNibbles[2] = r[19] % 16;
    slot.dipNibbles[3] = r[19] / 16;
    slot.dipGroups = 1;
    if (slot.modelCode == kModelWithSecondDipGroup) {
        slot.dipNibbles[4] = r[18] % 16;
        slot.dipNibbles[5] = r[18] / 16;
        slot.dipGroups = 2;
    }
}

// The parameter and version requests that follow a good extended test. Data is taken only from a
// well-formed reply: a failed exchange leaves in the buffer whatever it caught, another
// controller's reply or an older one.
void extendedQueries(int address, ControllerSlot& slot) {
    const ExchangeResult params = exchange(address, '8', settings.price, 0);
    if (params == exchangeOk)
        std::memcpy(slot.paramChars, &replyFrame[kFrameParams], sizeof slot.paramChars);
    else
        std::memset(slot.paramChars, 0, sizeof slot.paramChars);

    slot.dipGroups = 0;
    const ExchangeResult version = exchange(address, 'U', settings.price, 0);
    if (version == exchangeOk && replyFrame[kFrameStatus] != '2') slot.extended = 1;
    slot.modelCode = 0;
    slot.versionText[0] = '\0';
    std::memset(slot.dipNibbles, 0, sizeof slot.dipNibbles);
    if (version == exchangeOk) decodeVersionReply(slot);
}

}  // namespace

ExchangeResult pollController(int address, int extendedRequest) {
    if (!isControllerAddress(address)) return exchangeOutOfRange;
    ControllerSlot& slot = controllerTable[static_cast<std::size_t>(address)];

    if (slot.included == 0) {
        setText(slot.stateText, excludedText);
        blankNumbers(slot);
        slot.modelCode = 0;
        slot.extended = 0;
        return exchangeSkipped;
    }
    if (slot.linkOk == 0) {
        if (++slot.skipCount < slot.skipLimit) {
            slot.modelCode = 0;
            setText(slot.stateText, noLinkText);
            slot.extended = 0;
            blankNumbers(slot);
            return exchangeSkipped;
        }
        slot.skipCount = nextRandom() % 6;
    }

    setRequestParams("0000");
    bool extendedStatus = false;
    ExchangeResult result = exchangeNoLink;
    // A model 150 is asked the plain Test in ordinary turns on purpose: what its extended poll found
    // stays, or the next turn would take it for a new controller and ask "T" again.
    const bool keepsExtendedData = slot.extended == 1 && slot.modelCode == kModelWithoutExtendedTurns;
    if ((slot.extended == 1 && slot.modelCode != kModelWithoutExtendedTurns) || extendedRequest == 1) {
        result = exchange(address, 'T', settings.price, 0);
        extendedStatus = result == exchangeOk;
    }
    if (!extendedStatus) result = exchange(address, '4', settings.price, 0);

    if (result == exchangeNoLink) {
        setText(slot.stateText, noLinkText);
        if (slot.linkOk == 1) slot.refresh = kRefreshExtendedNext;
        slot.linkOk = 0;
        blankNumbers(slot);
        slot.modelCode = 0;
        slot.extended = 0;
        return exchangeNoLink;
    }
    if (result != exchangeOk) {
        setText(slot.stateText, errorTextOf(result));
        return result;
    }

    if (slot.linkOk == 0) slot.refresh = kRefreshExtendedNext;
    slot.linkOk = 1;
    slot.skipLimit = 4;
    numberText(slot.priceText, kFrameNumber1, 4, 2, 3);
    numberText(slot.doseText, kFrameNumber2, 3, 3, 2);
    slot.stateDigit = static_cast<char>(replyFrame[kFrameState]);
    setText(slot.stateText, stateTextOf(slot.stateDigit));

    if (!extendedStatus) {
        if (keepsExtendedData && extendedRequest != 1)
            clearCircuits(slot);
        else
            clearExtendedData(slot);
        return exchangeOk;
    }
    slot.extended = 1;
    const char circuit = static_cast<char>(replyFrame[kCircuit]);
    if (slot.circuitChar != circuit) {
        slot.refresh = kRefreshExtendedNext;
        slot.circuitChar = circuit;
    }
    decodeCircuits(slot, replyFrame[kCircuit]);
    extendedQueries(address, slot);
    return exchangeOk;
}

}  // namespace zorvad
