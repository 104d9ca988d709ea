// The terminal through ncursesw: raw input modes, alternate screen, mouse reporting, 16 PC colours.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pc/host/ScreenWriter.h"

namespace pc::host {

class CursesScreen : public ScreenWriter {
public:
    // Takes over the terminal: `inputFd` goes raw (we read it ourselves), output goes to
    // `outputFd`. `terminalName` null means $TERM. Null when it cannot, with the reason in `error`.
    static std::unique_ptr<CursesScreen> open(int inputFd, int outputFd, const char* terminalName, std::string& error);
    ~CursesScreen() override;
    CursesScreen(const CursesScreen&) = delete;
    CursesScreen& operator=(const CursesScreen&) = delete;

    // Gives the terminal back: mouse reporting off, cursor shown, alternate screen left, modes
    // restored. Nothing is drawn after it.
    void close();
    bool isOpen() const;

    int rows() const;
    // Empty, or which description stood in for an unknown terminal type.
    const std::string& fallbackNote() const;
    int columns() const;
    // Reads the terminal's size again (after SIGWINCH); true when it changed.
    bool updateSize();
    // After the process was stopped and continued: our modes again and a full repaint.
    void resume();
    void bell();
    // Everything written to the terminal so far, in bytes.
    std::uint64_t bytesWritten() const;

    void clear() override;
    void putCell(int row, int column, char32_t glyph, std::uint8_t attribute) override;
    void putNotice(int row, std::string_view utf8) override;
    void setCursor(int row, int column, CursorShape shape) override;
    void flush() override;

private:
    struct State;
    explicit CursesScreen(std::unique_ptr<State> state);
    void drain();
    void writeDirect(std::string_view bytes);
    std::unique_ptr<State> state_;
};

}  // namespace pc::host
