#pragma once

#include <cstdio>
#include <string>

namespace test_support {

// The time of day in seconds of the first log line holding `text` (glog's prefix: the level
// and date, a space, "hh:mm:ss.uuuuuu"), -1 when there is none.
inline double LoggedAt(const std::string& log, const std::string& text) {
  const std::size_t at = log.find(text);
  if (at == std::string::npos) return -1;
  const std::size_t newline = log.rfind('\n', at);
  const std::size_t line = newline == std::string::npos ? 0 : newline + 1;
  const std::size_t time = log.find(' ', line);
  int hours = 0, minutes = 0;
  double seconds = 0;
  if (time == std::string::npos || time > at ||
      std::sscanf(log.c_str() + time + 1, "%d:%d:%lf", &hours, &minutes, &seconds) != 3)
    return -1;
  return hours * 3600 + minutes * 60 + seconds;
}

}  // namespace test_support
