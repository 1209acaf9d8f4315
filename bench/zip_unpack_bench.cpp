// Unpacking 65,535 entries in one folder (small text files, an archive made by Info-ZIP's
// zip): UnzipToFolder against Info-ZIP's unzip on the same archive. Each case runs three
// times; between runs, outside the timing, the output folder is removed and the disk synced.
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
  return status == 0;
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

std::map<std::string, double>& Seconds() {
  static std::map<std::string, double> seconds;
  return seconds;
}

template <typename Unpack>
void Measure(benchmark::State& state, const std::string& label, Unpack unpack) {
  const fs::path out = WorkFolder() / ("out-" + label);
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    fs::create_directories(out);
    ::sync();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const bool unpacked = unpack(out);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(elapsed);
    if (!unpacked || CountFiles(out / "saves") != kEntries) {
      state.SkipWithError((label + " did not unpack every entry").c_str());
      break;
    }
    total += elapsed;
  }
  state.counters["entries/s"] = kEntries * static_cast<double>(state.iterations()) / total;
  Seconds()[label] = total / static_cast<double>(state.iterations());
  fs::remove_all(out);
}

void BM_UnzipToFolder_65535Entries(benchmark::State& state) {
  const std::wstring archive = win::ToWindowsPath(Archive());
  Measure(state, "UnzipToFolder", [&](const fs::path& out) {
    return foundation::UnzipToFolder(archive, win::ToWindowsPath(out));
  });
}

void BM_InfoZipUnzip_65535Entries(benchmark::State& state) {
  const fs::path archive = Archive();
  Measure(state, "unzip", [&](const fs::path& out) {
    return Run({"unzip", "-qo", archive.string(), "-d", out.string()}, WorkFolder());
  });
}

BENCHMARK(BM_InfoZipUnzip_65535Entries)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnzipToFolder_65535Entries)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The drive table lives in a root of the benchmark's own.
  setenv("PARVOLO_ROOT", (WorkFolder() / "root").c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double ours = Seconds()["UnzipToFolder"];
  const double theirs = Seconds()["unzip"];
  if (ours > 0 && theirs > 0)
    std::printf("UnzipToFolder / unzip (65,535 entries): %.2f s / %.2f s = %.2fx unzip's speed\n",
                ours, theirs, theirs / ours);
  std::error_code ignored;
  fs::remove_all(WorkFolder(), ignored);
  return 0;
}
