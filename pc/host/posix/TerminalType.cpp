#include "pc/host/posix/TerminalType.h"

#define NCURSES_NOMACROS 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace pc::host {

// A newterm() that fails keeps what it allocated; setupterm() loads the description alone, and
// what it loaded is freed here.
bool knownTerminal(const char* name, int fd) {
    int found = 0;
    TERMINAL* before = cur_term;
    if (setupterm(name, fd, &found) != OK) return false;
    TERMINAL* loaded = set_curterm(before);
    if (loaded != before) del_curterm(loaded);
    return true;
}

}  // namespace pc::host
