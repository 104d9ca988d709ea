// The About window.
#pragma once

namespace zorvad {

int showAbout();

}  // namespace zorvad
