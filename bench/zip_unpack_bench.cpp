// Unpacking 65,535 entries in one folder (small text files, an archive made by Info-ZIP's
// zip): UnzipToFolder against Info-ZIP's unzip on the same archive, in interleaved rounds,
// both as processes timed from their start to their exit (ours: this program started again
// for the unpacking alone). Before each run, outside the timing, the output folder is
// emptied and the disk synced.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_summary.h"
#include "foundation/zip_archive.h"
#include "platform/win/paths.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

constexpr int kEntries = 65535;

fs::path WorkFolder() {
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "parvolo-zip-bench-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    return fs::path(made == nullptr ? "/tmp/parvolo-zip-bench" : made);
  }();
  return folder;
}

bool Run(std::vector<std::string> argv, const fs::path& folder) {
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  int status = -1;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const fs::path& Archive() {
  static const fs::path archive = [] {
    const fs::path source = WorkFolder() / "saves";
    fs::create_directories(source);
    for (int i = 0; i < kEntries; ++i)
      std::ofstream(source / ("slot" + std::to_string(i) + ".sav")) << "save slot " << i << "\n";
    const fs::path path = WorkFolder() / "saves.zip";
    if (!Run({"zip", "-qrD", path.string(), "saves"}, WorkFolder()))
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
    fs::remove_all(source);
    return path;
  }();
  return archive;
}

size_t CountFiles(const fs::path& folder) {
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) count += entry.is_regular_file() ? 1 : 0;
  return count;
}

// Seconds of one unpacking into an emptied folder, the disk synced before the clock starts;
// negative when not every entry came out.
template <typename Unpack>
double TimeOne(const fs::path& out, Unpack unpack) {
  fs::remove_all(out);
  fs::create_directories(out);
  ::sync();
  const auto start = std::chrono::steady_clock::now();
  const bool unpacked = unpack(out);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const bool whole = unpacked && CountFiles(out / "saves") == kEntries;
  fs::remove_all(out);
  return whole ? elapsed : -1;
}

// Rounds of UnzipToFolder and unzip -qo in turn (the first of a pair alternating), one round
// an iteration; the summary row holds the median of the rounds' ratios.
void BM_Zip_65535Entries_UnzipToFolderThenUnzip(benchmark::State& state) {
  const fs::path archive = Archive();
  std::vector<double> ours_rounds;
  std::vector<double> anchor_rounds;
  std::vector<double> ratios;
  bool ours_first = true;
  for (auto _ : state) {
    const auto ours = [&] {
      return TimeOne(WorkFolder() / "out-ours", [&](const fs::path& out) {
        return Run({"/proc/self/exe", "--unzip", archive.string(), out.string()}, WorkFolder());
      });
    };
    const auto anchor = [&] {
      return TimeOne(WorkFolder() / "out-unzip", [&](const fs::path& out) {
        return Run({"unzip", "-qo", archive.string(), "-d", out.string()}, WorkFolder());
      });
    };
    const auto [ours_seconds, anchor_seconds] = bench_summary::InterleavedRound(ours_first, ours, anchor);
    if (ours_seconds < 0 || anchor_seconds < 0) {
      state.SkipWithError("not every entry was unpacked");
      return;
    }
    state.SetIterationTime(ours_seconds);
    ours_rounds.push_back(ours_seconds);
    anchor_rounds.push_back(anchor_seconds);
    ratios.push_back(anchor_seconds / ours_seconds);
  }
  const double ours_rate = kEntries / bench_summary::Median(ours_rounds);
  const double anchor_rate = kEntries / bench_summary::Median(anchor_rounds);
  state.counters["entries/s"] = ours_rate;
  state.counters["unzip_entries/s"] = anchor_rate;
  state.counters["median_round_ratio"] = bench_summary::Median(ratios);
  std::printf("UnzipToFolder / unzip (65,535 entries, median rounds): %.0f / %.0f entries/s, "
              "ratios %s\n", ours_rate, anchor_rate, bench_summary::RatioText(ratios).c_str());
  bench_summary::AddRow("zip unpack, 65,535 entries, both as processes",
                        bench_summary::Rate(ours_rate, "entries/s"),
                        "unzip -qo: " + bench_summary::Rate(anchor_rate, "entries/s"), ratios,
                        ">= 0.80 (median)");
}
BENCHMARK(BM_Zip_65535Entries_UnzipToFolderThenUnzip)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--unzip")  // the root is the parent's
    return foundation::UnzipToFolder(win::ToWindowsPath(argv[2]), win::ToWindowsPath(argv[3])) ? 0 : 1;
  // The drive table lives in a root of the benchmark's own.
  setenv("PARVOLO_ROOT", (WorkFolder() / "root").c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(WorkFolder(), ignored);
  return 0;
}
