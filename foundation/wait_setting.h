// A wait of the program that a setting (an environment variable tests set) may shorten.
#pragma once

#include <chrono>

namespace foundation {

// `longest`, or the shorter wait the setting gives: a whole number of milliseconds from 1
// below `longest`; anything else (none, empty, 0, signs, spaces, units) is ignored.
std::chrono::milliseconds ShortenedWait(const char* setting, std::chrono::milliseconds longest);

}  // namespace foundation
