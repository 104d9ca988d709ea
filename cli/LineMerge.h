// Several lines' output as one: each output line named by its line, the run summaries held to the end.
#pragma once

#include <string>
#include <vector>

namespace zorvad::cli {

// One line's output line (no line end) as the several-line client prints it: a JSON object gets
// "line": DEVICE as its first field, a text line the device in front.
std::string tagLine(const std::string& device, const std::string& text);

class LineMerge {
public:
    // What to print now for `text` from the line `device` (with its line end; nothing while it
    // belongs to the summary at the end).
    std::string feed(const std::string& device, const std::string& text);
    // The one summary over all lines, once every line has ended.
    std::string summary() const;

private:
    std::vector<std::string> inSummary_;  // the lines whose summary has begun
    std::vector<std::string> rows_;
    bool textHeader_ = false;
};

// The exit code of several lines: the worst line's, that is the highest (0 only when all are 0).
int worstExit(const std::vector<int>& codes);

}  // namespace zorvad::cli
