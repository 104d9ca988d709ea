// Keys, tick delays with the speaker, and timed waits.
#pragma once

namespace zorvad {

extern int lastKey;     // CP866 code of the last key, or 0 for an extended key
extern int lastExtKey;  // scan code of the last extended key

// What lastKey holds when a timed wait ends without a key: a value of the caller's own.
void presetLastKey(int code);

bool keyWaiting();  // INT 16h function 01h
void readKey();     // INT 21h function 08h, twice for an extended key
void delayTicks(int frequency, int ticks);
int waitKey(int ticks);
int waitKeyOrClick(int ticks);

void resetKeyState();

}  // namespace zorvad
