// The test machine's screen as text: cells in CP866 or UTF-8, trailing blanks trimmed.
#pragma once

#include <string>

#include "pc/Cp866.h"
#include "pc/TestMachine.h"
#include "pc/Video.h"

namespace testsupport {

// The text without its trailing blanks.
inline std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

inline std::string utf8(const std::string& cp866) { return pc::cp866ToUtf8(cp866); }

// Columns first..last (1-based) of a row, as CP866, one character a cell.
inline std::string cp866Cells(const pc::TestMachine& m, int row, int first = 1, int last = pc::kScreenColumns) {
    std::string cells;
    for (int column = first; column <= last; ++column) cells += static_cast<char>(m.character(row, column));
    return cells;
}

// Columns first..80 of a row in UTF-8, trailing blanks removed.
inline std::string trimmedRow(const pc::TestMachine& m, int row, int first = 1) {
    return trimmed(utf8(cp866Cells(m, row, first)));
}

}  // namespace testsupport
