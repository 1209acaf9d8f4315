/*
 * Parses the setting digit by digit. Returning longest as soon as the value reaches it keeps the
 * accumulation from overflowing, and a value of 0 also yields longest.
 */
#include "foundation/wait_setting.h"

namespace foundation {

std::chrono::milliseconds ShortenedWait(const char* setting, std::chrono::milliseconds longest) {
  if (setting == nullptr || *setting == '\0') return longest;
  long long value = 0;
  for (const char* c = setting; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return longest;
    value = value * 10 + (*c - '0');
    if (value >= longest.count()) return longest;
  }
  return value > 0 ? std::chrono::milliseconds(value) : longest;
}

}  // namespace foundation
