/*
 * Decides whether the line is expected to return requests as an echo, from a fixed mode or, under
 * Auto, from what earlier transfers reported. The first echo learnt marks a notice as due. The
 * notice waits until exchange() calls announceEcho() after the transfer, and then goes through a
 * replaceable callback.
 */
#include "link/LineEcho.h"

#include <cstring>

#include "pc/Cp866.h"
#include "pc/TextOutput.h"
#include "screen/ColourMap.h"
#include "screen/Screen.h"

namespace zorvad {

const char* const kEchoNoticeCp866 = kCp866Literal<"Линия возвращает запросы (эхо преобразователя RS-485)">.c_str();

namespace {

enum class Learnt { Nothing, Echoes, NoEcho };

EchoMode mode = EchoMode::Auto;
Learnt learnt = Learnt::Nothing;
bool noticeDue = false;
bool noticeGiven = false;

constexpr int kNoticeRow = 24;  // the free row under the modes' windows

// zorvad's notice: row 24, in the status line's colours; the text state is put back, so that
// whatever the mode was drawing goes on where it was.
void noticeOnScreen() {
    const pc::text::Position at = pc::text::position();
    const int text = pc::text::textColour();
    const int background = pc::text::backgroundColour();
    setTextColours(7, 0);
    setTextPosition(kNoticeRow, 1);
    putText(kEchoNoticeCp866);
    pc::text::setPosition(at.row, at.column);
    pc::text::setTextColour(text);
    pc::text::setBackgroundColour(background);
}

EchoNotice notice = noticeOnScreen;

}  // namespace

void setEchoMode(EchoMode newMode) { mode = newMode; }

EchoMode echoMode() { return mode; }

// Matching is exact and case-sensitive; null or an unknown name returns false and keeps the
// current mode.
bool setEchoModeNamed(const char* name) {
    if (name == nullptr) return false;
    if (std::strcmp(name, "auto") == 0)
        mode = EchoMode::Auto;
    else if (std::strcmp(name, "on") == 0)
        mode = EchoMode::On;
    else if (std::strcmp(name, "off") == 0)
        mode = EchoMode::Off;
    else
        return false;
    return true;
}

bool echoExpected() { return mode == EchoMode::On || (mode == EchoMode::Auto && learnt == Learnt::Echoes); }

void noteEchoHeard() {
    // An echo overrides an earlier NoEcho, but noteNoEcho() never undoes Echoes.
    if (mode != EchoMode::Auto || learnt == Learnt::Echoes) return;
    learnt = Learnt::Echoes;
    if (!noticeGiven) noticeDue = true;
}

void noteNoEcho() {
    if (mode == EchoMode::Auto && learnt == Learnt::Nothing) learnt = Learnt::NoEcho;
}

// Ignores the mode: under On or Off nothing is learnt, so this can stay true while echoExpected()
// has a firm answer.
bool echoUnknown() { return learnt == Learnt::Nothing; }

bool lineEchoes() { return learnt == Learnt::Echoes; }

EchoNotice setEchoNotice(EchoNotice newNotice) {
    const EchoNotice before = notice;
    notice = newNotice;
    return before;
}

void announceEcho() {
    if (!noticeDue) return;
    // Cleared even when the callback is null, so a callback installed later does not get this
    // notice.
    noticeDue = false;
    noticeGiven = true;
    if (notice != nullptr) notice();
}

// The mode and the installed callback survive the reset.
void resetLineEcho() {
    learnt = Learnt::Nothing;
    noticeDue = noticeGiven = false;
}

}  // namespace zorvad
