// The PC's calls for a file that is only ever appended to and now and then replaced whole: a spool.
// One program at a time: the file is locked while it is open, and a second opener is refused.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace pc {

class SpoolFile {
public:
    virtual ~SpoolFile() = default;

    // The whole file as it is now; false and the reason when it cannot be read.
    virtual bool readAll(std::string& data, std::string& reason) = 0;
    // Appends `size` bytes straight to the file (no buffer of the program's own, so a killed program
    // loses nothing it appended); false and the reason when not all got in.
    virtual bool append(const void* data, std::size_t size, std::string& reason) = 0;
    // Puts what was appended on the disk itself (a power cut loses nothing appended before). With
    // `wait` false it happens in the background and this returns at once: the disk may take its
    // time, the caller never waits for it; a failure there is the reason of the next call.
    virtual bool sync(std::string& reason, bool wait) = 0;
    // Cuts the file back to its first `size` bytes.
    virtual bool cut(std::size_t size, std::string& reason) = 0;
    // Replaces the file with `size` bytes: a new file beside it, on the disk, then renamed into its
    // place, still locked, so a crash leaves either the old file or the new one.
    virtual bool replace(const void* data, std::size_t size, std::string& reason) = 0;
};

// What became of an attempt to open a spool.
enum class SpoolOpen { Opened, Busy, Failed };

// Opens or creates `path` (a regular file, for the user alone) for reading and appending, locked for
// this program; Busy when another program holds it, Failed with the reason otherwise.
std::unique_ptr<SpoolFile> openSpoolFile(const std::string& path, SpoolOpen& outcome, std::string& reason);

// Renames `from` to `to`, which must not exist yet; false and the reason when it cannot.
bool renameAside(const std::string& from, const std::string& to, std::string& reason);

// Whether `path` names anything at all.
bool pathExists(const std::string& path);

}  // namespace pc
