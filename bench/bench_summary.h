// The summary rows of `make bench`: each benchmark program appends its figures, anchors and
// ratios to the file named by PARVOLO_BENCH_SUMMARY (when set); bench/run_all prints them
// as one table at the end.
#pragma once

#include <cstdio>
#include <cstdlib>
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

inline std::string Rate(double per_second, const char* unit) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f %s", per_second, unit);
  return text;
}

}  // namespace bench_summary
