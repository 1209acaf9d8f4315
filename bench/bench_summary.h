// The summary rows of `make bench`: each benchmark program appends its figures, anchors and
// ratios to the file named by PARVOLO_BENCH_SUMMARY (when set); bench/run_all prints them
// as one table at the end.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace bench_summary {

// One row: what was measured, our figure, the anchor's figure (both with units), the ratio
// (ours / anchor, higher is better; lower is better for memory) and the target.
inline void AddRow(const std::string& figure, const std::string& ours, const std::string& anchor,
                   double ratio, const std::string& target) {
  const char* path = std::getenv("PARVOLO_BENCH_SUMMARY");
  if (path == nullptr || *path == '\0') return;
  if (std::FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s\t%s\t%s\t%.2f\t%s\n", figure.c_str(), ours.c_str(), anchor.c_str(),
                 ratio, target.c_str());
    std::fclose(file);
  }
}

// The CPU seconds the process has used: a figure the machine's load hardly changes, where
// wall-clock time is swamped by other work.
inline double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The same for the calling thread alone.
inline double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

inline std::string Rate(double per_second, const char* unit) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f %s", per_second, unit);
  return text;
}

}  // namespace bench_summary
