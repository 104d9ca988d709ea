// The Windows console as the PC's screen: a screen buffer of its own, cells by the console's cell
// API, input records with mouse events; everything it changed put back when it closes.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "pc/host/ScreenWriter.h"

namespace pc::host {

class ConsoleScreen : public ScreenWriter {
public:
    // Takes over the process's console. Null when there is none, with the reason in `error`.
    static std::unique_ptr<ConsoleScreen> open(std::string& error);
    ~ConsoleScreen() override;
    ConsoleScreen(const ConsoleScreen&) = delete;
    ConsoleScreen& operator=(const ConsoleScreen&) = delete;

    // Gives the console back: its screen buffer, modes, cursor, code pages and title.
    void close();

    // The visible window, in cells; its top-left cell is the screen's.
    int rows() const;
    int columns() const;
    int windowLeft() const;
    int windowTop() const;
    // Reads the window's size again (after a resize record); true when it changed.
    bool updateSize();
    // The console input handle, signalled while records wait.
    void* input() const;
    void bell();

    void clear() override;
    void putCell(int row, int column, char32_t glyph, std::uint8_t attribute) override;
    void putNotice(int row, std::string_view utf8) override;
    void setCursor(int row, int column, CursorShape shape) override;
    void flush() override;

private:
    struct State;
    explicit ConsoleScreen(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Puts the console back as it was before the program took it, when it took it; safe to call more
// than once and from the console's control thread or an unhandled exception.
void restoreConsole();

}  // namespace pc::host
