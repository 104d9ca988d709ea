// The PC's calls for a small file of its own on the host's file system: read it, replace it whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace pc {

// Reads up to `size` bytes of `name` into `data`: the number read, or -1 when `name` is no regular
// file or cannot be read. Never waits (no named pipe or device holds the caller).
long readRegularFile(const char* name, std::uint8_t* data, std::size_t size);

// Replaces `name` with `size` bytes: a complete new file under another name, flushed, then put in
// its place, so a crash or a full disk leaves either the old file or the new one. The file a
// symbolic link names is replaced and the link stays; the old file's permissions stay. Refused
// (false) for an existing file that is no regular file or that the user may not read and write.
// On failure the system's reason goes to `reason` when given.
bool replaceFile(const char* name, const std::uint8_t* data, std::size_t size, std::string* reason = nullptr);

// Creates or empties `path` for writing, in binary. Only a regular file is written: a named pipe, a
// device or a folder of that name, or a file that cannot be opened at once, gives nullptr and the
// reason in `reason` (when given). The open itself never blocks.
std::FILE* openRegularFileForWriting(const char* path, std::string* reason);

// Opens `path` for reading, in binary: a regular file only, never waiting for a named pipe or a
// device to answer; nullptr with the reason in `reason` (when given) otherwise.
std::FILE* openRegularFileForReading(const char* path, std::string* reason);

// Puts the file `from` in the place of `to`, replacing what is there in one step: the last move of a
// file written under a temporary name. False with the system's reason.
bool moveFileOver(const char* from, const char* to, std::string* reason);

// Writes `size` bytes to the file `stream` was opened on, straight past the stream's buffer, so
// that they are on disk when this returns. False when not all got in (a full disk), the system's
// reason in `reason` (empty when the file took nothing and gave no reason).
bool writeToFile(std::FILE* stream, const void* data, std::size_t size, std::string* reason);

// Cuts the file `stream` was opened on back to its first `size` bytes; false when it cannot.
bool cutFile(std::FILE* stream, long long size);

// True when the file's permission bits let users other than its owner and group read or write it. Where the
// host keeps access in lists rather than bits (Windows), false: the bits there say nothing.
bool othersMayReadOrWrite(const char* path);

// What is at `path` itself, a symbolic link not followed.
struct PathAtLink {
    enum class Kind { Nothing, Link, Other } kind = Kind::Nothing;
    std::string target;          // a link's text
    bool leadsNowhere = false;   // a link whose target does not exist
    bool leadsToDevice = false;  // a link to a character device (a terminal, a pty)
};
PathAtLink lookAtLink(const char* path);

}  // namespace pc
