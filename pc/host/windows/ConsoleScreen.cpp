// The console screen: CHAR_INFO cells, the PC attribute as the console's (the same bit order:
// blue 1, green 2, red 4, bright 8, background above), blink off, changed spans of rows only.
#include "pc/host/windows/ConsoleScreen.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <vector>

#include "pc/Video.h"
#include "pc/host/windows/ConsoleCodePage.h"
#include "pc/host/windows/WideText.h"

namespace pc::host {
namespace {

// The console as the program found it, for every way out.
struct Saved {
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE output = INVALID_HANDLE_VALUE;  // the buffer that was active
    HANDLE ours = INVALID_HANDLE_VALUE;    // the program's own buffer
    DWORD inputMode = 0;
    DWORD outputMode = 0;
    CONSOLE_CURSOR_INFO cursor{};
    UINT inputCodePage = 0;
    UINT outputCodePage = 0;
    std::array<wchar_t, 512> title{};
};

Saved saved;
std::atomic<bool> armed{false};

// Background bit 7 (blink on a PC) is no colour of the console: the screen runs with blink off.
constexpr WORD kAttributeMask = 0x7F;
constexpr WORD kPlainAttribute = 0x07;
constexpr wchar_t kTitle[] = L"ZORVAD";

LONG WINAPI onCrash(EXCEPTION_POINTERS*) {
    restoreConsole();
    return EXCEPTION_CONTINUE_SEARCH;
}

std::terminate_handler previousTerminate = nullptr;

void onTerminate() {
    restoreConsole();
    if (previousTerminate) previousTerminate();
    std::abort();
}

}  // namespace

void restoreConsole() {
    if (!armed.exchange(false)) return;
    SetConsoleActiveScreenBuffer(saved.output);
    SetConsoleMode(saved.input, saved.inputMode);
    SetConsoleMode(saved.output, saved.outputMode);
    SetConsoleCursorInfo(saved.output, &saved.cursor);
    if (saved.inputCodePage) SetConsoleCP(saved.inputCodePage);
    if (saved.outputCodePage) SetConsoleOutputCP(saved.outputCodePage);
    SetConsoleTitleW(saved.title.data());
    // A crash never reaches the exit handlers: the code page standard output asked for goes too.
    restoreConsoleCodePage();
    FlushConsoleInputBuffer(saved.input);
    if (saved.ours != INVALID_HANDLE_VALUE && saved.ours != saved.output) CloseHandle(saved.ours);
    saved.ours = INVALID_HANDLE_VALUE;
}

struct ConsoleScreen::State {
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE output = INVALID_HANDLE_VALUE;
    SMALL_RECT window{};
    std::vector<CHAR_INFO> cells = std::vector<CHAR_INFO>(kScreenRows * kScreenColumns);
    // Each row's changed columns since the last flush: first and one past the last.
    std::array<int, kScreenRows> dirtyFrom{}, dirtyTo{};
    bool open = false;
};

std::unique_ptr<ConsoleScreen> ConsoleScreen::open(std::string& error) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD inputMode = 0, outputMode = 0;
    if (!GetConsoleMode(input, &inputMode) || !GetConsoleMode(output, &outputMode)) {
        error = "для экрана нужна консоль: стандартный ввод и вывод должны быть окном консоли";
        return nullptr;
    }
    saved.input = input;
    saved.output = output;
    saved.inputMode = inputMode;
    saved.outputMode = outputMode;
    GetConsoleCursorInfo(output, &saved.cursor);
    saved.inputCodePage = GetConsoleCP();
    saved.outputCodePage = GetConsoleOutputCP();
    saved.title.fill(0);
    GetConsoleTitleW(saved.title.data(), static_cast<DWORD>(saved.title.size() - 1));
    armed = true;
    SetUnhandledExceptionFilter(onCrash);
    previousTerminate = std::set_terminate(onTerminate);

    auto state = std::make_unique<State>();
    state->input = input;
    // A buffer of its own, as a terminal's alternate screen: what the console showed comes back.
    HANDLE ours = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (ours != INVALID_HANDLE_VALUE && SetConsoleActiveScreenBuffer(ours)) {
        saved.ours = ours;
        state->output = ours;
    } else {
        if (ours != INVALID_HANDLE_VALUE) CloseHandle(ours);
        state->output = output;
    }
    // Keys, the mouse and resizes as records; no line editing, no echo, quick-edit off (a click
    // is the program's, not a selection), Ctrl-C a key.
    SetConsoleMode(input, ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT | ENABLE_EXTENDED_FLAGS);
    SetConsoleMode(state->output, ENABLE_PROCESSED_OUTPUT);
    SetConsoleTitleW(kTitle);
    std::unique_ptr<ConsoleScreen> screen(new ConsoleScreen(std::move(state)));
    screen->state_->open = true;
    // A window smaller than the screen is made 80×25 where the console lets it; where it cannot,
    // the notice asks for a larger one, as on a terminal.
    screen->updateSize();
    COORD largest = GetLargestConsoleWindowSize(screen->state_->output);
    bool fits = largest.X >= kScreenColumns && largest.Y >= kScreenRows;
    if ((screen->rows() < kScreenRows || screen->columns() < kScreenColumns) && fits) {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        HANDLE out = screen->state_->output;
        if (GetConsoleScreenBufferInfo(out, &info)) {
            COORD size{std::max<SHORT>(info.dwSize.X, kScreenColumns), std::max<SHORT>(info.dwSize.Y, kScreenRows)};
            SetConsoleScreenBufferSize(out, size);
            SMALL_RECT window{0, 0, static_cast<SHORT>(std::max(screen->columns(), kScreenColumns) - 1),
                              static_cast<SHORT>(std::max(screen->rows(), kScreenRows) - 1)};
            SetConsoleWindowInfo(out, TRUE, &window);
        }
        screen->updateSize();
    }
    return screen;
}

ConsoleScreen::ConsoleScreen(std::unique_ptr<State> state) : state_(std::move(state)) {
    for (CHAR_INFO& cell : state_->cells) {
        cell.Char.UnicodeChar = L' ';
        cell.Attributes = kPlainAttribute;
    }
    state_->dirtyFrom.fill(kScreenColumns);
    state_->dirtyTo.fill(0);
}

ConsoleScreen::~ConsoleScreen() { close(); }

void ConsoleScreen::close() {
    if (!state_->open) return;
    state_->open = false;
    restoreConsole();
}

int ConsoleScreen::rows() const { return state_->window.Bottom - state_->window.Top + 1; }
int ConsoleScreen::columns() const { return state_->window.Right - state_->window.Left + 1; }
int ConsoleScreen::windowLeft() const { return state_->window.Left; }
int ConsoleScreen::windowTop() const { return state_->window.Top; }
void* ConsoleScreen::input() const { return state_->input; }

bool ConsoleScreen::updateSize() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(state_->output, &info)) return false;
    // No window is larger than the console can show, whatever it says it was set to (Wine's on a
    // terminal takes any size and still shows only the terminal's).
    SMALL_RECT window = info.srWindow;
    window.Right = std::min<SHORT>(window.Right, static_cast<SHORT>(window.Left + info.dwMaximumWindowSize.X - 1));
    window.Bottom = std::min<SHORT>(window.Bottom, static_cast<SHORT>(window.Top + info.dwMaximumWindowSize.Y - 1));
    bool changed = window.Left != state_->window.Left || window.Top != state_->window.Top ||
                   window.Right != state_->window.Right || window.Bottom != state_->window.Bottom;
    state_->window = window;
    return changed;
}

void ConsoleScreen::bell() { MessageBeep(MB_OK); }

void ConsoleScreen::clear() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(state_->output, &info)) return;
    DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y), done = 0;
    FillConsoleOutputCharacterW(state_->output, L' ', cells, COORD{0, 0}, &done);
    FillConsoleOutputAttribute(state_->output, kPlainAttribute, cells, COORD{0, 0}, &done);
    for (CHAR_INFO& cell : state_->cells) {
        cell.Char.UnicodeChar = L' ';
        cell.Attributes = kPlainAttribute;
    }
    state_->dirtyFrom.fill(kScreenColumns);
    state_->dirtyTo.fill(0);
}

void ConsoleScreen::putCell(int row, int column, char32_t glyph, std::uint8_t attribute) {
    if (row < 0 || row >= kScreenRows || column < 0 || column >= kScreenColumns) return;
    CHAR_INFO& cell = state_->cells[static_cast<std::size_t>(row * kScreenColumns + column)];
    // Every CP866 glyph is in the Basic Multilingual Plane.
    cell.Char.UnicodeChar = static_cast<wchar_t>(glyph);
    cell.Attributes = attribute & kAttributeMask;
    auto r = static_cast<std::size_t>(row);
    state_->dirtyFrom[r] = std::min(state_->dirtyFrom[r], column);
    state_->dirtyTo[r] = std::max(state_->dirtyTo[r], column + 1);
}

void ConsoleScreen::putNotice(int row, std::string_view utf8) {
    std::wstring text = wideFromUtf8(utf8);
    DWORD done = 0;
    COORD at{state_->window.Left, static_cast<SHORT>(state_->window.Top + row)};
    WriteConsoleOutputCharacterW(state_->output, text.data(), static_cast<DWORD>(text.size()), at, &done);
}

void ConsoleScreen::setCursor(int row, int column, CursorShape shape) {
    CONSOLE_CURSOR_INFO info{};
    info.bVisible = shape != CursorShape::Hidden;
    info.dwSize = shape == CursorShape::Block ? 100 : 15;
    SetConsoleCursorInfo(state_->output, &info);
    SetConsoleCursorPosition(state_->output, COORD{static_cast<SHORT>(state_->window.Left + column),
                                                   static_cast<SHORT>(state_->window.Top + row)});
}

void ConsoleScreen::flush() {
    for (int row = 0; row < kScreenRows; ++row) {
        auto r = static_cast<std::size_t>(row);
        int from = state_->dirtyFrom[r], to = state_->dirtyTo[r];
        if (from >= to) continue;
        SMALL_RECT region{static_cast<SHORT>(state_->window.Left + from), static_cast<SHORT>(state_->window.Top + row),
                          static_cast<SHORT>(state_->window.Left + to - 1),
                          static_cast<SHORT>(state_->window.Top + row)};
        WriteConsoleOutputW(state_->output, state_->cells.data(), COORD{kScreenColumns, kScreenRows},
                            COORD{static_cast<SHORT>(from), static_cast<SHORT>(row)}, &region);
        state_->dirtyFrom[r] = kScreenColumns;
        state_->dirtyTo[r] = 0;
    }
}

}  // namespace pc::host
