// ncursesw on the one thread. ncurses writes into an in-memory file that we pass on to the
// terminal ourselves: so every byte is counted and the ordering with our own sequences is exact.
#define NCURSES_NOMACROS 1
#define _XOPEN_SOURCE_EXTENDED 1
#include "pc/host/posix/CursesScreen.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include <ncursesw/curses.h>

#include "pc/Cp866.h"
#include "pc/host/posix/ErrnoText.h"
#include "pc/host/posix/TerminalCharset.h"
#include "pc/host/posix/TerminalRescue.h"
#include "pc/host/posix/TerminalType.h"
#include "pc/host/posix/WriteAll.h"

namespace pc::host {
namespace {

// xterm mouse reporting: button events with motion while a button is down (1002), SGR form (1006).
constexpr std::string_view kMouseOn = "\033[?1002h\033[?1006h";
constexpr std::string_view kMouseOff = "\033[?1006l\033[?1002l\033[?1000l";
constexpr int kEscapeDelayMs = 25;

// PC colour numbers (blue 1, red 4) in the terminal's ANSI order (red 1, blue 4).
constexpr std::array<short, 8> kAnsiOfPc = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                            COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

enum class Palette { None, Eight, EightWithDefault, Sixteen };

std::string capability(const char* name) {
    char* value = tigetstr(const_cast<char*>(name));
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
    return value;
}

// ncurses leaves its scroll margins where they were: give the whole screen back to the shell,
// with the cursor kept where it is.
std::string wholeScreenScrolling() {
    // Only the ANSI form of the margins has a reset without a size.
    if (!capability("csr").starts_with("\033[")) return {};
    return capability("sc") + "\033[r" + capability("rc");
}

// Everything we may have switched on that the terminal would keep after us, undone.
std::string givingBack() { return std::string(kMouseOff) + wholeScreenScrolling() + capability("rmkx"); }

// An unknown terminal type is taken for this one, which most terminal programs follow.
constexpr const char* kFallbackTerminal = "xterm";

// What a terminal needs to show a full screen: a screen, and a cursor that can be put anywhere.
struct Need {
    const char* capability;
    bool flag;  // a flag that must be off, or a string that must be there
    const char* lack;
};
constexpr Need kNeeds[] = {
    {"hc", true, "это печатающий терминал"},
    {"gn", true, "это строчный терминал без экрана"},
    {"cup", false, "нет адресации курсора (terminfo \"cup\")"},
};

// ncurses takes its size from the environment before terminfo's: the real one, for the
// scroll margins it sets up; the environment is put back afterwards.
class RealSizeForSetUp {
public:
    explicit RealSizeForSetUp(int outputFd) {
        winsize size{};
        if (ioctl(outputFd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return;
        for (Saved& s : saved_) {
            const char* value = std::getenv(s.name);
            s.had = value != nullptr;
            if (s.had) s.value = value;
        }
        setenv("LINES", std::to_string(size.ws_row).c_str(), 1);
        setenv("COLUMNS", std::to_string(size.ws_col).c_str(), 1);
        set_ = true;
    }
    ~RealSizeForSetUp() {
        if (!set_) return;
        for (const Saved& s : saved_) {
            if (s.had)
                setenv(s.name, s.value.c_str(), 1);
            else
                unsetenv(s.name);
        }
    }
    RealSizeForSetUp(const RealSizeForSetUp&) = delete;
    RealSizeForSetUp& operator=(const RealSizeForSetUp&) = delete;

private:
    struct Saved {
        const char* name;
        bool had = false;
        std::string value;
    };
    Saved saved_[2] = {{"LINES", false, {}}, {"COLUMNS", false, {}}};
    bool set_ = false;
};

// Empty when the current terminal can show the program, else what it lacks.
std::string whatItLacks() {
    std::string lacking;
    for (const Need& need : kNeeds) {
        bool missing = need.flag ? tigetflag(const_cast<char*>(need.capability)) > 0
                                 : capability(need.capability).empty();
        if (!missing) continue;
        if (!lacking.empty()) lacking += "; ";
        lacking += need.lack;
    }
    return lacking;
}

// Raw input that we decode ourselves: no echo, no line editing, Ctrl-C and Ctrl-Z as bytes.
void makeRaw(termios& modes) {
    modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
}

}  // namespace

struct CursesScreen::State {
    int inputFd = 0;
    int outputFd = 1;
    int memoryFd = -1;
    FILE* memoryFile = nullptr;
    FILE* inputFile = nullptr;
    SCREEN* screen = nullptr;
    termios saved{};
    bool open = false;
    int rows = 0;
    int columns = 0;
    Palette palette = Palette::None;
    TerminalCharset charset;
    std::string fallbackNote;
    int cursorVisibility = -1;
    std::uint64_t bytes = 0;
    std::vector<char> buffer;
};

std::unique_ptr<CursesScreen> CursesScreen::open(int inputFd, int outputFd, const char* terminalName,
                                                 std::string& error) {
    auto state = std::make_unique<State>();
    state->inputFd = inputFd;
    state->outputFd = outputFd;
    if (tcgetattr(inputFd, &state->saved) != 0) {
        error = std::string("режимы терминала не читаются: ") + errnoText(errno);
        return nullptr;
    }
    if (!state->charset.choose(error)) return nullptr;
    state->memoryFd = memfd_create("zorvad-terminal", MFD_CLOEXEC);
    if (state->memoryFd < 0) {
        error = std::string("нет файла в памяти для терминала: ") + errnoText(errno);
        return nullptr;
    }
    state->memoryFile = fdopen(state->memoryFd, "w");
    state->inputFile = std::fopen("/dev/null", "r");
    if (state->memoryFile == nullptr || state->inputFile == nullptr) {
        error = "файлы терминала не открываются";
        if (state->memoryFile)
            std::fclose(state->memoryFile);
        else
            ::close(state->memoryFd);
        if (state->inputFile) std::fclose(state->inputFile);
        return nullptr;
    }
    const char* name = terminalName ? terminalName : std::getenv("TERM");
    if (name == nullptr || *name == '\0') name = kFallbackTerminal;
    const char* used = name;
    if (!knownTerminal(name, state->memoryFd)) {
        used = kFallbackTerminal;
        state->fallbackNote = std::string("тип терминала \"") + name + "\" неизвестен, взято описание \"" +
                              kFallbackTerminal + "\"";
    }
    {
        RealSizeForSetUp realSize(outputFd);
        if (used == name || knownTerminal(used, state->memoryFd))
            state->screen = newterm(used, state->memoryFile, state->inputFile);
    }
    if (state->screen == nullptr) {
        error = std::string("тип терминала \"") + name + "\" неизвестен, и запасного \"" + kFallbackTerminal +
                "\" тоже нет";
        std::fclose(state->memoryFile);
        std::fclose(state->inputFile);
        return nullptr;
    }
    set_term(state->screen);
    // Nothing has gone to the terminal yet: a terminal that cannot show the screen is left untouched.
    if (std::string lacking = whatItLacks(); !lacking.empty()) {
        error = std::string("терминал \"") + used + "\" не может показать программу: " + lacking;
        delscreen(state->screen);
        std::fclose(state->memoryFile);
        std::fclose(state->inputFile);
        return nullptr;
    }

    termios raw = state->saved;
    makeRaw(raw);
    tcsetattr(inputFd, TCSANOW, &raw);

    // We read the input ourselves; ncurses must not stop drawing to look for typed keys.
    typeahead(-1);
    set_escdelay(kEscapeDelayMs);
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    idlok(stdscr, FALSE);
    if (has_colors()) {
        start_color();
        if (COLORS >= 16 && COLOR_PAIRS > 128) {
            state->palette = Palette::Sixteen;
            for (int fg = 0; fg < 16; ++fg)
                for (int bg = 0; bg < 8; ++bg)
                    init_pair(static_cast<short>(1 + fg * 8 + bg),
                              static_cast<short>(kAnsiOfPc[static_cast<std::size_t>(fg & 7)] + (fg & 8)),
                              kAnsiOfPc[static_cast<std::size_t>(bg)]);
        } else if (COLOR_PAIRS > 64) {
            state->palette = Palette::Eight;
            for (int fg = 0; fg < 8; ++fg)
                for (int bg = 0; bg < 8; ++bg)
                    init_pair(static_cast<short>(1 + fg * 8 + bg), kAnsiOfPc[static_cast<std::size_t>(fg)],
                              kAnsiOfPc[static_cast<std::size_t>(bg)]);
        } else {
            // 64 pairs and pair 0 fixed: grey on black takes pair 0, as the terminal's default.
            state->palette = Palette::EightWithDefault;
            assume_default_colors(COLOR_WHITE, COLOR_BLACK);
            for (int fg = 0; fg < 8; ++fg)
                for (int bg = 0; bg < 8; ++bg) {
                    int pair = (fg ^ 7) * 8 + bg;
                    if (pair > 0 && pair < COLOR_PAIRS)
                        init_pair(static_cast<short>(pair), kAnsiOfPc[static_cast<std::size_t>(fg)],
                                  kAnsiOfPc[static_cast<std::size_t>(bg)]);
                }
        }
    }
    state->open = true;
    std::unique_ptr<CursesScreen> screen(new CursesScreen(std::move(state)));
    screen->updateSize();
    screen->drain();
    screen->writeDirect(kMouseOn);
    std::string undo = givingBack() + capability("sgr0") + capability("cnorm") + capability("rmcup");
    rescue::arm(inputFd, outputFd, screen->state_->saved, undo);
    return screen;
}

CursesScreen::CursesScreen(std::unique_ptr<State> state) : state_(std::move(state)) {}

CursesScreen::~CursesScreen() { close(); }

bool CursesScreen::isOpen() const { return state_->open; }

void CursesScreen::close() {
    State& s = *state_;
    if (!s.open) return;
    set_term(s.screen);
    writeDirect(givingBack());
    curs_set(1);
    endwin();
    // Shown for certain, whatever ncurses believed it was.
    writeDirect(capability("cnorm"));
    delscreen(s.screen);
    s.screen = nullptr;
    std::fclose(s.memoryFile);
    std::fclose(s.inputFile);
    s.memoryFile = s.inputFile = nullptr;
    s.memoryFd = -1;
    tcsetattr(s.inputFd, TCSANOW, &s.saved);
    rescue::disarm();
    s.open = false;
}

int CursesScreen::rows() const { return state_->rows; }

const std::string& CursesScreen::fallbackNote() const { return state_->fallbackNote; }

int CursesScreen::columns() const { return state_->columns; }

std::uint64_t CursesScreen::bytesWritten() const { return state_->bytes; }

bool CursesScreen::updateSize() {
    State& s = *state_;
    if (!s.open) return false;
    winsize size{};
    int rows = LINES, columns = COLS;
    if (ioctl(s.outputFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        rows = size.ws_row;
        columns = size.ws_col;
    }
    if (rows == s.rows && columns == s.columns) return false;
    s.rows = rows;
    s.columns = columns;
    resizeterm(rows, columns);
    wclear(stdscr);
    return true;
}

void CursesScreen::resume() {
    State& s = *state_;
    if (!s.open) return;
    termios raw{};
    if (tcgetattr(s.inputFd, &raw) == 0) {
        makeRaw(raw);
        tcsetattr(s.inputFd, TCSANOW, &raw);
    }
    writeDirect(kMouseOn);
    s.cursorVisibility = -1;
    updateSize();
    wclear(stdscr);
}

void CursesScreen::bell() {
    if (!state_->open) return;
    beep();
    drain();
}

void CursesScreen::clear() {
    if (state_->open) wclear(stdscr);
}

void CursesScreen::putCell(int row, int column, char32_t glyph, std::uint8_t attribute) {
    State& s = *state_;
    if (!s.open || row >= s.rows || column >= s.columns) return;
    int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;
    wchar_t text[2] = {s.charset.shown(glyph), 0};
    // A glyph the terminal would draw wider (or not at all) would shift the rest of the row.
    if (wcwidth(text[0]) != 1) text[0] = L'?';
    attr_t attrs = A_NORMAL;
    short pair = 0;
    switch (s.palette) {
        // Grey on black is pair 0 itself, the colours ncurses goes back to after every update.
        case Palette::Sixteen: pair = fg == 7 && bg == 0 ? 0 : static_cast<short>(1 + fg * 8 + bg); break;
        case Palette::Eight: pair = (fg & 7) == 7 && bg == 0 ? 0 : static_cast<short>(1 + (fg & 7) * 8 + bg); break;
        case Palette::EightWithDefault: pair = static_cast<short>(((fg & 7) ^ 7) * 8 + bg); break;
        case Palette::None:
            if (bg != 0) attrs |= A_REVERSE;
            break;
    }
    if (s.palette != Palette::Sixteen && (fg & 8)) attrs |= A_BOLD;
    cchar_t cell;
    setcchar(&cell, text, attrs, pair, nullptr);
    mvwadd_wch(stdscr, row, column, &cell);
}

void CursesScreen::putNotice(int row, std::string_view utf8) {
    State& s = *state_;
    if (!s.open || row >= s.rows) return;
    std::wstring text;
    for (std::size_t i = 0; i < utf8.size();) text += s.charset.shown(decodeUtf8(utf8.data(), utf8.size(), i));
    wattrset(stdscr, A_NORMAL);
    mvwaddwstr(stdscr, row, 0, text.c_str());
}

void CursesScreen::setCursor(int row, int column, CursorShape shape) {
    State& s = *state_;
    if (!s.open) return;
    int visibility = shape == CursorShape::Hidden ? 0 : shape == CursorShape::Underline ? 1 : 2;
    if (row < s.rows && column < s.columns) wmove(stdscr, row, column);
    leaveok(stdscr, visibility == 0 ? TRUE : FALSE);
    if (visibility != s.cursorVisibility) {
        // A terminal without the wanted shape gets the one it has.
        if (curs_set(visibility) == ERR && visibility == 2) curs_set(1);
        s.cursorVisibility = visibility;
    }
}

void CursesScreen::flush() {
    if (!state_->open) return;
    wnoutrefresh(stdscr);
    doupdate();
    drain();
}

void CursesScreen::drain() {
    State& s = *state_;
    if (s.memoryFd < 0) return;
    std::fflush(s.memoryFile);
    off_t length = lseek(s.memoryFd, 0, SEEK_CUR);
    if (length <= 0) return;
    s.buffer.resize(static_cast<std::size_t>(length));
    ssize_t got = pread(s.memoryFd, s.buffer.data(), s.buffer.size(), 0);
    if (got > 0) {
        writeAll(s.outputFd, s.buffer.data(), static_cast<std::size_t>(got));
        s.bytes += static_cast<std::uint64_t>(got);
    }
    lseek(s.memoryFd, 0, SEEK_SET);
    [[maybe_unused]] int truncated = ftruncate(s.memoryFd, 0);
}

void CursesScreen::writeDirect(std::string_view bytes) {
    drain();
    writeAll(state_->outputFd, bytes.data(), bytes.size());
    state_->bytes += bytes.size();
}

}  // namespace pc::host
