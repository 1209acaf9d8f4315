// The summary rows of `make bench`: each benchmark program appends its figures, anchors and
// ratios to the file named by PARVOLO_BENCH_SUMMARY (when set); bench/run_all prints them
// as one table at the end.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace bench_summary {

// One interleaved round: ours and the anchor run once each, the one that goes first taking
// turns from round to round; their results as {ours, anchor}.
template <typename Ours, typename Anchor>
std::pair<double, double> InterleavedRound(bool& ours_first, Ours&& ours, Anchor&& anchor) {
  double ours_result = 0;
  double anchor_result = 0;
  if (ours_first) {
    ours_result = ours();
    anchor_result = anchor();
  } else {
    anchor_result = anchor();
    ours_result = ours();
  }
  ours_first = !ours_first;
  return {ours_result, anchor_result};
}

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// "median (min-max, n rounds)" of the rounds' ratios.
inline std::string RatioText(const std::vector<double>& ratios) {
  if (ratios.empty()) return "-";
  const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
  char text[96];
  std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f, %zu rounds)", Median(ratios), *low, *high,
                ratios.size());
  return text;
}

// One row: what was measured, our figure, the anchor's figure (both with units), the ratio
// text (ours / anchor, higher is better; lower is better for memory) and the target.
inline void AddRowText(const std::string& figure, const std::string& ours, const std::string& anchor,
                       const std::string& ratio, const std::string& target) {
  const char* path = std::getenv("PARVOLO_BENCH_SUMMARY");
  if (path == nullptr || *path == '\0') return;
  if (std::FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s\t%s\t%s\t%s\t%s\n", figure.c_str(), ours.c_str(), anchor.c_str(),
                 ratio.c_str(), target.c_str());
    std::fclose(file);
  }
}

// A row whose ratio is the median of the rounds' ratios, with their least and greatest.
inline void AddRow(const std::string& figure, const std::string& ours, const std::string& anchor,
                   const std::vector<double>& round_ratios, const std::string& target) {
  AddRowText(figure, ours, anchor, RatioText(round_ratios), target);
}

// A row of one measurement.
inline void AddRow(const std::string& figure, const std::string& ours, const std::string& anchor,
                   double ratio, const std::string& target) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", ratio);
  AddRowText(figure, ours, anchor, text, target);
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
