// Unpacking a 1 GiB RAR 5 game package of mixed files (one large file, medium and small
// ones in nested folders; stored entries, as the archive writer of this build makes them):
// Caskel's pre-scan and extraction against bsdtar extracting the same archive. Each case
// runs three times; between runs, outside the timing, the output folder is removed and the
// disk is synced, so that neither side pays for the other's dirty pages.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "foundation/text_conversions.h"
#include "installers/rar/extraction_state.h"
#include "platform/win/paths.h"
#include "tools/store-rar/store_rar.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

fs::path WorkFolder() {
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "parvolo-rar-bench-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    return fs::path(made == nullptr ? "/tmp/parvolo-rar-bench" : made);
  }();
  return folder;
}

void WriteRandomFile(const fs::path& path, std::uint64_t size, std::mt19937_64& engine) {
  std::ofstream out(path, std::ios::binary);
  std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
  while (size > 0) {
    // Half random, half repeated text: game data is a mix of both.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = i % 2 ? engine() : 0x2020202061746164ull;
    const std::uint64_t chunk = std::min<std::uint64_t>(size, block.size() * 8);
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(chunk));
    size -= chunk;
  }
}

// The 1 GiB package: 512 MiB in one file, 96 files of 4 MiB, 2048 of 64 KiB and 2048 of
// 4 KiB in 64 folders.
const fs::path& BigArchive() {
  static const fs::path archive = [] {
    const fs::path source = WorkFolder() / "game";
    std::mt19937_64 engine(42);
    fs::create_directories(source / "data");
    WriteRandomFile(source / "data" / "world.pak", 512ull << 20, engine);
    for (int i = 0; i < 96; ++i) {
      fs::create_directories(source / "textures" / std::to_string(i % 8));
      WriteRandomFile(source / "textures" / std::to_string(i % 8) / ("t" + std::to_string(i) + ".dds"), 4ull << 20, engine);
    }
    for (int i = 0; i < 4096; ++i) {
      const fs::path folder = source / "scripts" / std::to_string(i % 64);
      fs::create_directories(folder);
      WriteRandomFile(folder / ("s" + std::to_string(i) + ".lua"), i < 2048 ? 64 << 10 : 4 << 10, engine);
    }
    const fs::path path = WorkFolder() / "game.rar";
    if (!store_rar::PackFolder(source, path)) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    fs::remove_all(source);
    return path;
  }();
  return archive;
}

std::uint64_t UnpackedBytes(const fs::path& folder) {
  std::uint64_t total = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) total += entry.file_size();
  return total;
}

std::map<std::string, double>& Rates() {
  static std::map<std::string, double> rates;
  return rates;
}

void RunCaskel(benchmark::State& state, const fs::path& archive, const std::string& label) {
  const fs::path out = WorkFolder() / "out-caskel";
  std::uint64_t bytes = 0;
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    fs::create_directories(out);
    ::sync();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    installers::rar::ExtractionState extraction(nullptr);
    const std::string archive_path = foundation::WideToAnsi(win::ToWindowsPath(archive));
    const int scanned = extraction.ScanArchive(archive_path);
    extraction.SetPaths(archive_path, foundation::WideToAnsi(win::ToWindowsPath(out)) + "\\");
    const int unpacked = extraction.ExtractArchive(archive_path);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(elapsed);
    state.PauseTiming();
    if (scanned != 0 || unpacked != 0) {
      state.SkipWithError(("Caskel failed: " + extraction.error()).c_str());
      break;
    }
    bytes = UnpackedBytes(out);
    seconds += elapsed;
    state.ResumeTiming();
  }
  const double rate = static_cast<double>(bytes) * static_cast<double>(state.iterations()) / seconds / 1e6;
  state.counters["MB/s"] = rate;
  state.counters["bytes"] = static_cast<double>(bytes);
  Rates()["caskel " + label] = rate;
  fs::remove_all(out);
}

void RunBsdtar(benchmark::State& state, const fs::path& archive, const std::string& label) {
  const fs::path out = WorkFolder() / "out-bsdtar";
  std::uint64_t bytes = 0;
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    fs::create_directories(out);
    ::sync();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> argv = {"bsdtar", "-xf", archive.string(), "-C", out.string()};
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, "bsdtar", nullptr, nullptr, args.data(), environ) == 0) waitpid(pid, &status, 0);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(elapsed);
    state.PauseTiming();
    if (status != 0) {
      state.SkipWithError("bsdtar failed");
      break;
    }
    bytes = UnpackedBytes(out);
    seconds += elapsed;
    state.ResumeTiming();
  }
  const double rate = static_cast<double>(bytes) * static_cast<double>(state.iterations()) / seconds / 1e6;
  state.counters["MB/s"] = rate;
  state.counters["bytes"] = static_cast<double>(bytes);
  Rates()["bsdtar " + label] = rate;
  fs::remove_all(out);
}

void BM_Caskel_1GiB_Rar5Stored(benchmark::State& state) { RunCaskel(state, BigArchive(), "1GiB"); }
void BM_Bsdtar_1GiB_Rar5Stored(benchmark::State& state) { RunBsdtar(state, BigArchive(), "1GiB"); }

BENCHMARK(BM_Bsdtar_1GiB_Rar5Stored)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Caskel_1GiB_Rar5Stored)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const char* label : {"1GiB"}) {
    const double caskel = Rates()[std::string("caskel ") + label];
    const double bsdtar = Rates()[std::string("bsdtar ") + label];
    if (caskel > 0 && bsdtar > 0)
      std::printf("Caskel / bsdtar (%s): %.1f / %.1f MB/s = %.2fx\n", label, caskel, bsdtar, caskel / bsdtar);
  }
  std::error_code ignored;
  fs::remove_all(WorkFolder(), ignored);
  return 0;
}
