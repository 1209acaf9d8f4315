// Unpacking a 1 GiB RAR 5 game package of mixed files (one large file, medium and small
// ones in nested folders; stored entries, as the archive writer of this build makes them):
// Caskel's pre-scan and extraction against bsdtar extracting the same archive, in
// interleaved rounds, both as processes timed from their start to their exit: ours is
// bench/rar_unpack_caskel beside this program (Caskel's pre-scan and extraction, what its
// window runs on its worker, without the window), bsdtar the tool. Everything lies on tmpfs (/dev/shm, where there is
// one), so that the disk's spread does not drown the unpackers' difference. Before each run,
// outside the timing, the output folder is emptied and the disk is synced, so that neither
// side pays for the other's dirty pages.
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

#include "bench/bench_summary.h"
#include "tools/store-rar/store_rar.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

fs::path WorkFolder() {
  static const fs::path folder = [] {
    std::error_code error;
    const fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "parvolo-rar-bench-XXXXXX").string();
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

// Runs a program and waits for its exit; true when it exited with 0.
bool RunProcess(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0) waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool RunBsdtar(const fs::path& archive, const fs::path& out) {
  return RunProcess({"bsdtar", "-xf", archive.string(), "-C", out.string()});
}

bool RunCaskelProcess(const fs::path& archive, const fs::path& out) {
  static const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "rar_unpack_caskel";
  return RunProcess({program.string(), archive.string(), out.string()});
}

// Seconds of one unpacking into an emptied folder, the disk synced before the clock starts.
template <typename Unpack>
double TimeOne(const fs::path& out, Unpack unpack, std::uint64_t& bytes) {
  fs::remove_all(out);
  fs::create_directories(out);
  ::sync();
  const auto start = std::chrono::steady_clock::now();
  const bool ok = unpack(out);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  bytes = ok ? UnpackedBytes(out) : 0;
  fs::remove_all(out);
  return ok ? elapsed : -1;
}

// Rounds of Caskel and bsdtar in turn (the first of a pair alternating), one round an
// iteration; the summary row holds the median of the rounds' ratios.
void BM_Rar5Stored_1GiB_CaskelThenBsdtar(benchmark::State& state) {
  const fs::path& archive = BigArchive();
  std::vector<double> ours_rounds;
  std::vector<double> anchor_rounds;
  std::vector<double> ratios;
  std::uint64_t bytes = 0;
  bool ours_first = true;
  for (auto _ : state) {
    std::uint64_t ours_bytes = 0;
    std::uint64_t anchor_bytes = 0;
    const auto ours = [&] {
      return TimeOne(WorkFolder() / "out-caskel",
                     [&](const fs::path& out) { return RunCaskelProcess(archive, out); }, ours_bytes);
    };
    const auto anchor = [&] {
      return TimeOne(WorkFolder() / "out-bsdtar",
                     [&](const fs::path& out) { return RunBsdtar(archive, out); }, anchor_bytes);
    };
    const auto [ours_seconds, anchor_seconds] = bench_summary::InterleavedRound(ours_first, ours, anchor);
    if (ours_seconds < 0 || anchor_seconds < 0 || ours_bytes != anchor_bytes) {
      state.SkipWithError("unpacking failed or differed");
      return;
    }
    bytes = ours_bytes;
    state.SetIterationTime(ours_seconds);
    ours_rounds.push_back(ours_seconds);
    anchor_rounds.push_back(anchor_seconds);
    ratios.push_back(anchor_seconds / ours_seconds);
  }
  const double ours_rate = static_cast<double>(bytes) / bench_summary::Median(ours_rounds) / 1e6;
  const double anchor_rate = static_cast<double>(bytes) / bench_summary::Median(anchor_rounds) / 1e6;
  state.counters["MB/s"] = ours_rate;
  state.counters["bsdtar_MB/s"] = anchor_rate;
  state.counters["median_round_ratio"] = bench_summary::Median(ratios);
  std::printf("Caskel / bsdtar (1 GiB, median rounds): %.1f / %.1f MB/s, ratios %s\n", ours_rate,
              anchor_rate, bench_summary::RatioText(ratios).c_str());
  bench_summary::AddRow("RAR 5 unpack, 1 GiB stored, both as processes, on tmpfs",
                        bench_summary::Rate(ours_rate, "MB/s"),
                        "bsdtar -xf: " + bench_summary::Rate(anchor_rate, "MB/s"), ratios,
                        ">= 1.00 (median)");
}
BENCHMARK(BM_Rar5Stored_1GiB_CaskelThenBsdtar)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(WorkFolder(), ignored);
  return 0;
}
