// Which path --pty and --tap may make a link to the simulator's pty: nothing there yet, or a link
// to a pty that no live simulator serves (one left by an instance that was killed outright). A
// file, a folder, a link to anything else or a link that leads nowhere else is never replaced.
#pragma once

#include <string>

#include "pc/HostFile.h"

namespace sim {

// "" when the simulator may put its link at `path`, given what is there; else why not (Russian).
// Whether a live simulator serves the path is known before: then this is not asked.
std::string ptyLinkRefusal(const std::string& path, const pc::PathAtLink& found);

// The same for what is at `path` now.
std::string ptyLinkRefusal(const std::string& path);

}  // namespace sim
