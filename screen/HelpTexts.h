// The help texts as data: lines of each topic, in CP866.
#pragma once

namespace zorvad {

inline constexpr int kHelpTopicCount = 5;

// Lines shown for a topic (0 for a topic outside 0..4).
int helpLineCount(int topic);
// Line `index` of a topic, 0-based; an empty text outside 0..count-1.
const char* helpLine(int topic, int index);

}  // namespace zorvad
