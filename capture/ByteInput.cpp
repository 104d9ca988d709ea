/*
 * Serves bytes from a memory view or an open file through the same calls, with the unread part of
 * a file held in a buffer. Looking ahead consumes nothing; taking, skipping and reading lines move
 * the position and the running offset. A view from peek lasts only until the next call that
 * refills the buffer.
 */
#include "capture/ByteInput.h"

#include <algorithm>
#include <cstring>

namespace capture {

namespace {
constexpr std::size_t kChunk = 1 << 16;
}  // namespace

ByteInput::~ByteInput() {
    if (file_ != nullptr) std::fclose(file_);
}

// False when fewer than `count` unread bytes can be had; those that were read stay for peek.
bool ByteInput::fill(std::size_t count) {
    if (file_ == nullptr) return memory_.size() >= count;
    if (buffer_.size() - start_ >= count) return true;
    // What is left moves to the front; the buffer holds one chunk beyond the largest request.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
    while (buffer_.size() < count && !failed_) {
        const std::size_t have = buffer_.size();
        buffer_.resize(have + kChunk);
        const std::size_t got = std::fread(buffer_.data() + have, 1, kChunk, file_);
        buffer_.resize(have + got);
        if (got < kChunk) {
            if (std::ferror(file_)) failed_ = true;
            break;
        }
    }
    return buffer_.size() >= count;
}

std::string_view ByteInput::peek(std::size_t count) {
    fill(count);
    if (file_ == nullptr) return memory_.substr(0, std::min(count, memory_.size()));
    return {buffer_.data() + start_, std::min(count, buffer_.size() - start_)};
}

// On false nothing is consumed and `out` keeps its old value.
bool ByteInput::take(std::size_t count, std::string& out) {
    if (!fill(count)) return false;
    const std::string_view got = peek(count);
    out.assign(got.data(), got.size());
    return skip(count);
}

// 150000 bytes go as 65536, 65536 and 18928; on false the steps already made stay consumed.
bool ByteInput::skip(std::size_t count) {
    // Long stretches (blocks of no interest) go a chunk at a time, never held whole.
    while (count > 0) {
        const std::size_t step = std::min(count, kChunk);
        if (!fill(step)) return false;
        if (file_ == nullptr)
            memory_.remove_prefix(step);
        else
            start_ += step;
        offset_ += static_cast<long long>(step);
        count -= step;
    }
    return true;
}

bool ByteInput::line(std::string& out, std::size_t limit, bool& ended, bool& tooLong) {
    out.clear();
    ended = false;
    tooLong = false;
    for (;;) {
        const std::string_view window = peek(kChunk);
        if (window.empty()) return !out.empty();
        const std::size_t end = window.find('\n');
        const std::size_t part = end == std::string_view::npos ? window.size() : end;
        // The limit counts a '\r' but not the '\n'; the part that breaks it stays unread, earlier
        // parts are consumed.
        if (out.size() + part > limit) {
            tooLong = true;
            return true;
        }
        out.append(window.data(), part);
        skip(end == std::string_view::npos ? part : part + 1);
        if (end != std::string_view::npos) {
            ended = true;
            // Tested on the joined line, so a "\r\n" split between two windows is still
            // recognised.
            if (!out.empty() && out.back() == '\r') out.pop_back();
            return true;
        }
    }
}

TextLine nextTextLine(ByteInput& input, std::string& out, std::size_t limit, bool& ended, bool& tooLong,
                      std::string& problem) {
    const long long at = input.offset();
    if (input.line(out, limit, ended, tooLong)) return TextLine::Line;
    // Text read before a failure comes out as a line first; the call after it reports Broken.
    if (!input.failed()) return TextLine::End;
    problem = "файл не читается (байт " + std::to_string(at) + ")";
    return TextLine::Broken;
}

}  // namespace capture
