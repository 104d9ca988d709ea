/*
 * Turns log lines into records, a line a frame. next() takes a line, checks the two-character
 * direction mark and hands the rest to parseLogBytes(), which accepts 23 bytes and no other count.
 * A line that fails stops the reading as Broken, and its line end decides whether it is called cut
 * short or wrong.
 */
#include "capture/LogFile.h"

namespace capture {

namespace {

constexpr std::size_t kFrameSize = 23;
// A full line of two-digit bytes is 94 characters: 2 for the mark and 23 times 4.
constexpr std::size_t kLongestLine = 256;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool looksLikeLog(ByteInput& input) {
    const std::string_view head = input.peek(3);
    return head.size() == 3 && (head[0] == '>' || head[0] == '<') && head[1] == ' ' && hexDigit(head[2]) >= 0;
}

bool parseLogBytes(std::string_view text, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    std::size_t k = 0;
    while (k < text.size()) {
        while (k < text.size() && text[k] == ' ') ++k;
        if (k == text.size()) break;
        int value = 0;
        int digits = 0;
        for (; k < text.size() && hexDigit(text[k]) >= 0; ++k) {
            // At most two digits a byte keep the value within 255: "3a," gives 3 * 16 + 10 = 58,
            // while "123," is refused at its third digit.
            if (++digits > 2) return false;
            value = value * 16 + hexDigit(text[k]);
        }
        // The comma is required after the last byte too: without it a final "3" could be the start
        // of a "3a" cut in half.
        if (digits == 0 || k == text.size() || text[k] != ',') return false;
        ++k;
        if (bytes.size() == kFrameSize) return false;
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes.size() == kFrameSize;
}

LogReader::Result LogReader::next(Record& record) {
    for (;;) {
        const long long at = input_.offset();
        bool ended = false, tooLong = false;
        const TextLine read = nextTextLine(input_, line_, kLongestLine, ended, tooLong, problem_);
        if (read != TextLine::Line) return read == TextLine::End ? Result::End : Result::Broken;
        ++lines_;
        if (line_.empty() && ended) continue;
        const bool marked = line_.size() >= 2 && (line_[0] == '>' || line_[0] == '<') && line_[1] == ' ';
        // A last line with no line end still makes a record when its 23 bytes are whole.
        if (!tooLong && marked && parseLogBytes(std::string_view(line_).substr(2), record.bytes)) {
            record.way = line_[0] == '>' ? Way::Request : Way::Reply;
            record.stamp = Stamp::None;
            record.at = 0;
            return Result::Record;
        }
        // The last line cut off by a writer that died; anything else is not a log's line.
        cut_ = !ended && !tooLong;
        problem_ = cut_ ? "файл оборван: строка " + std::to_string(lines_) + " с байта " + std::to_string(at) +
                              " не дописана"
                        : "строка " + std::to_string(lines_) + " (байт " + std::to_string(at) +
                              ") - не кадр протокола: нужно «> » или «< » и 23 байта";
        return Result::Broken;
    }
}

}  // namespace capture
