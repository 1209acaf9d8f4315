// The local game database with a catalogue of 20,000 games: SaveAll (one transaction, one
// prepared insert reused) and LoadGames, in rows per second of wall-clock time, each round
// side by side with a plain C program on the SQLite library doing the same rows in the same
// folder, journal mode, sync mode and cache size (checked at start), reading each column with
// one sqlite3_column_value call as ours does (bench/sqlite_plain_rows.c). The two take turns
// in every iteration; the summary's ratio is the median of the rounds' ratios with their
// least and greatest, the totals' ratio beside it. LoadGames is also measured as at start-up,
// one load in a fresh process, with the page faults of its fresh memory.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/bench_summary.h"
#include "bench/sqlite_plain_rows.h"
#include "games/local_game_database.h"
#include "platform/win/paths.h"

namespace {

constexpr int kGames = 20000;
const std::wstring kFolder = L"C:\\bench\\userdata";
using Clock = std::chrono::steady_clock;

std::filesystem::path OwnRoot() {
  return std::filesystem::temp_directory_path() /
         ("parvolo-db-bench-" + std::to_string(::getpid()));
}

void UseOwnRoot() {
  static const bool done = [] {
    std::filesystem::remove_all(OwnRoot());
    std::filesystem::create_directories(OwnRoot());
    setenv("PARVOLO_ROOT", OwnRoot().c_str(), 1);
    std::atexit([] { std::filesystem::remove_all(OwnRoot()); });
    return true;
  }();
  (void)done;
}

std::map<int, games::GameInfo> MakeCatalogue() {
  std::map<int, games::GameInfo> catalogue;
  for (int i = 0; i < kGames; ++i) {
    games::GameInfo game;
    game.id = games::kFirstGameId + i;
    game.gameName = L"游戏名称 " + std::to_wstring(i);
    game.gameType = L"角色扮演";
    game.gameLauncherEXE = L"bin\\launcher.exe";
    game.gameRealRunExe = L"game.exe";
    game.setupFile = L"Game" + std::to_wstring(i) + L"\\setup.exe";
    game.installpath = L"D:\\Games\\Game" + std::to_wstring(i) + L"\\";
    game.background = {L"bg.jpg", L"C:\\cache\\bg" + std::to_wstring(i) + L".jpg",
                       "http://img.example/bg/" + std::to_string(i) + ".jpg"};
    game.icon = {L"", L"C:\\cache\\ico" + std::to_wstring(i) + L".png",
                 "http://img.example/ico/" + std::to_string(i) + ".png"};
    game.cover = game.icon;
    game.shortcutIcon = game.icon;
    game.savedataFolder = "C:\\Users\\u\\Documents\\Saves";
    game.runEnvironments = {1, 2, 3};
    game.searchString = L"SOFTWARE\\Maker\\Game";
    game.torrentUrl = "http://t.example/" + std::to_string(i) + ".torrent";
    game.productName = "Game " + std::to_string(i);
    game.needsSave = true;
    catalogue.emplace(game.id, std::move(game));
  }
  return catalogue;
}

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// Our database and the plain program's file beside it, holding the same rows.
struct Files {
  std::unique_ptr<games::LocalGameDatabase::LocalGameDatabaseImpl> ours;
  sqlite3* plain = nullptr;
  plain_row** rows = nullptr;  // the rows as our file holds them
  int row_count = 0;
};

Files& SharedFiles() {
  static Files* files = [] {
    UseOwnRoot();
    auto* f = new Files;
    f->ours = games::LocalGameDatabase::Make(kFolder);
    if (f->ours->SaveAll(MakeCatalogue()) != kGames) std::abort();
    const auto folder = win::ToHostPath(kFolder);
    if (!folder) std::abort();
    f->plain = plain_open((*folder / "plain_rows.db").c_str());
    sqlite3* ours_handle = f->ours->Open();
    if (f->plain == nullptr || ours_handle == nullptr) std::abort();
    f->row_count = plain_load_rows(ours_handle, &f->rows);
    if (f->row_count != kGames || plain_save_rows(f->plain, f->rows, f->row_count) != 0)
      std::abort();
    // The same durability on both sides: a difference here makes the anchor meaningless.
    for (const char* pragma : {"PRAGMA journal_mode", "PRAGMA synchronous", "PRAGMA cache_size",
                               "PRAGMA page_size", "PRAGMA locking_mode"}) {
      char ours[64] = "";
      char plain[64] = "";
      if (plain_pragma_text(ours_handle, pragma, ours, sizeof ours) != 0 ||
          plain_pragma_text(f->plain, pragma, plain, sizeof plain) != 0 ||
          std::string(ours) != plain) {
        std::fprintf(stderr, "%s differs: ours %s, anchor %s\n", pragma, ours, plain);
        std::abort();
      }
    }
    return f;
  }();
  return *files;
}

struct Pair {
  double ours_seconds = 0;
  double plain_seconds = 0;
  double ours_cpu = 0;  // CPU seconds
  double plain_cpu = 0;
  double iterations = 0;
  // Each round's wall-clock seconds: on a shared machine a burst of other work (another
  // program's disk syncs above all) lands on single rounds, which the medians leave out.
  std::vector<double> ours_rounds;
  std::vector<double> plain_rounds;
  std::vector<double> round_ratios;  // plain / ours of the two runs of one round
};

using bench_summary::Median;
Pair g_save;
Pair g_load;

void AddRound(Pair& totals, double ours_seconds, double plain_seconds) {
  totals.ours_rounds.push_back(ours_seconds);
  totals.plain_rounds.push_back(plain_seconds);
  totals.round_ratios.push_back(plain_seconds / ours_seconds);
}

void Report(benchmark::State& state, const Pair& totals, Pair& kept) {
  kept = totals;
  const double iterations = static_cast<double>(state.iterations());
  kept.iterations = iterations;
  state.counters["rows_per_second"] = kGames * iterations / totals.ours_seconds;
  state.counters["plain_C_rows_per_second"] = kGames * iterations / totals.plain_seconds;
  state.counters["ours_to_plain"] = totals.plain_seconds / totals.ours_seconds;
  state.counters["median_round_ratio"] = Median(totals.round_ratios);
  state.counters["cpu_ours_to_plain"] = totals.plain_cpu / totals.ours_cpu;
}

void BM_SaveAll(benchmark::State& state) {
  Files& files = SharedFiles();
  const auto catalogue = MakeCatalogue();
  Pair totals;
  bool ours_first = true;
  for (auto _ : state) {
    const auto run_ours = [&] {
      const double cpu = bench_summary::ProcessCpuSeconds();
      const auto start = Clock::now();
      if (files.ours->SaveAll(catalogue) != kGames) state.SkipWithError("SaveAll failed");
      const double took = Seconds(Clock::now() - start);
      totals.ours_cpu += bench_summary::ProcessCpuSeconds() - cpu;
      totals.ours_seconds += took;
      return took;
    };
    const auto run_plain = [&] {
      const double cpu = bench_summary::ProcessCpuSeconds();
      const auto start = Clock::now();
      if (plain_save_rows(files.plain, files.rows, files.row_count) != 0)
        state.SkipWithError("plain save failed");
      const double took = Seconds(Clock::now() - start);
      totals.plain_seconds += took;
      totals.plain_cpu += bench_summary::ProcessCpuSeconds() - cpu;
      return took;
    };
    const auto [took, plain_took] = bench_summary::InterleavedRound(ours_first, run_ours, run_plain);
    AddRound(totals, took, plain_took);
    state.SetIterationTime(took);
  }
  Report(state, totals, g_save);
}
BENCHMARK(BM_SaveAll)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

void BM_LoadGames(benchmark::State& state) {
  Files& files = SharedFiles();
  Pair totals;
  bool ours_first = true;
  for (auto _ : state) {
    // Into an empty map, as at start-up; freeing the records is not timed on either side.
    auto loaded = std::make_unique<std::map<int, games::GameInfo>>();
    plain_row** rows = nullptr;
    int count = 0;
    const auto run_ours = [&] {
      const double cpu = bench_summary::ProcessCpuSeconds();
      const auto start = Clock::now();
      if (!files.ours->LoadGames(*loaded) || loaded->size() != kGames)
        state.SkipWithError("LoadGames failed");
      const double took = Seconds(Clock::now() - start);
      totals.ours_cpu += bench_summary::ProcessCpuSeconds() - cpu;
      totals.ours_seconds += took;
      return took;
    };
    const auto run_plain = [&] {
      const double cpu = bench_summary::ProcessCpuSeconds();
      const auto start = Clock::now();
      count = plain_load_rows(files.plain, &rows);
      if (count != kGames) state.SkipWithError("plain load failed");
      const double took = Seconds(Clock::now() - start);
      totals.plain_seconds += took;
      totals.plain_cpu += bench_summary::ProcessCpuSeconds() - cpu;
      return took;
    };
    const auto [took, plain_took] = bench_summary::InterleavedRound(ours_first, run_ours, run_plain);
    AddRound(totals, took, plain_took);
    state.SetIterationTime(took);
    loaded.reset();
    plain_free_rows(rows, count);
  }
  Report(state, totals, g_load);
}
BENCHMARK(BM_LoadGames)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

// LoadGames as the program does it: once, at start-up, in a process whose heap has not just
// freed 20,000 records (the rounds above meet the blocks the round before freed, which both
// sides then reuse). Each load runs in a child forked for it, on a connection of its own
// (none is carried across the fork) whose cache already holds the file's pages, as in the
// rounds above; the child reports the load's wall-clock and CPU seconds and its page faults
// (fresh memory: what the records' size costs at start-up).
struct LoadTimes {
  double wall = -1;  // negative: the load failed
  double cpu = 0;
  long faults = 0;
};

template <typename Load>
LoadTimes LoadInChild(Load&& load) {
  int ends[2];
  if (::pipe(ends) != 0) return {};
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    return {};
  }
  if (child == 0) {
    ::close(ends[0]);
    const LoadTimes times = load();
    ::_exit(::write(ends[1], &times, sizeof times) == sizeof times ? 0 : 1);
  }
  ::close(ends[1]);
  LoadTimes times;
  if (::read(ends[0], &times, sizeof times) != sizeof times) times = {};
  ::close(ends[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    times = {};
  return times;
}

bool WarmCache(sqlite3* connection) {
  return connection != nullptr && sqlite3_exec(connection, "SELECT count(*) FROM Games", nullptr,
                                               nullptr, nullptr) == SQLITE_OK;
}

long PageFaults() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

template <typename Run>
LoadTimes Timed(Run&& run) {
  const long faults = PageFaults();
  const double cpu = bench_summary::ProcessCpuSeconds();
  const auto start = Clock::now();
  if (!run()) return {};
  return {Seconds(Clock::now() - start), bench_summary::ProcessCpuSeconds() - cpu,
          PageFaults() - faults};
}

struct StartUp : Pair {
  long ours_faults = 0;  // per load
  long plain_faults = 0;
};
StartUp g_startup;

void BM_LoadGamesAtStartUp(benchmark::State& state) {
  SharedFiles();
  const auto folder = win::ToHostPath(kFolder);
  if (!folder) std::abort();
  const std::string plain_path = (*folder / "plain_rows.db").string();
  StartUp totals;
  bool ours_first = true;
  const auto add = [&](const LoadTimes& times, double& seconds, double& cpu, long& faults) {
    if (times.wall < 0) state.SkipWithError("a load failed");
    seconds += times.wall;
    cpu += times.cpu;
    faults = times.faults;
    return times.wall;
  };
  for (auto _ : state) {
    const auto run_ours = [&] {
      return add(LoadInChild([] {
                   const auto database = games::LocalGameDatabase::Make(kFolder);
                   if (!WarmCache(database->Open())) return LoadTimes{};
                   std::map<int, games::GameInfo> loaded;
                   return Timed([&] { return database->LoadGames(loaded) && loaded.size() == kGames; });
                 }),
                 totals.ours_seconds, totals.ours_cpu, totals.ours_faults);
    };
    const auto run_plain = [&] {
      return add(LoadInChild([&] {
                   sqlite3* plain = plain_open(plain_path.c_str());
                   if (!WarmCache(plain)) return LoadTimes{};
                   plain_row** rows = nullptr;
                   return Timed([&] { return plain_load_rows(plain, &rows) == kGames; });
                 }),
                 totals.plain_seconds, totals.plain_cpu, totals.plain_faults);
    };
    const auto [took, plain_took] = bench_summary::InterleavedRound(ours_first, run_ours, run_plain);
    AddRound(totals, took, plain_took);
    state.SetIterationTime(took);
  }
  Report(state, totals, g_startup);
  state.counters["page_faults"] = static_cast<double>(totals.ours_faults);
  state.counters["plain_C_page_faults"] = static_cast<double>(totals.plain_faults);
  g_startup.ours_faults = totals.ours_faults;
  g_startup.plain_faults = totals.plain_faults;
}
BENCHMARK(BM_LoadGamesAtStartUp)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

void Summarize(const char* figure, const Pair& totals) {
  if (totals.ours_seconds <= 0 || totals.plain_seconds <= 0) return;
  const double rows = kGames * totals.iterations;
  bench_summary::AddRow(std::string(figure) + ", wall clock, median round",
                        bench_summary::Rate(kGames / Median(totals.ours_rounds), "rows/s"),
                        "plain C + sqlite3: " +
                            bench_summary::Rate(kGames / Median(totals.plain_rounds), "rows/s"),
                        totals.round_ratios, ">= 0.95 (median)");
  bench_summary::AddRow(std::string(figure) + ", wall clock, all rounds",
                        bench_summary::Rate(rows / totals.ours_seconds, "rows/s"),
                        "plain C + sqlite3: " +
                            bench_summary::Rate(rows / totals.plain_seconds, "rows/s"),
                        totals.plain_seconds / totals.ours_seconds, "(beside the median)");
  bench_summary::AddRow(std::string(figure) + ", CPU time",
                        bench_summary::Rate(rows / totals.ours_cpu, "rows/CPU s"),
                        "plain C + sqlite3: " +
                            bench_summary::Rate(rows / totals.plain_cpu, "rows/CPU s"),
                        totals.plain_cpu / totals.ours_cpu, "(shown beside the wall clock)");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Summarize("SaveAll, 20,000 games", g_save);
  Summarize("LoadGames, 20,000 games", g_load);
  if (g_startup.ours_seconds > 0 && g_startup.plain_seconds > 0) {
    bench_summary::AddRow("LoadGames at start-up (a fresh process), median round",
                          bench_summary::Rate(kGames / Median(g_startup.ours_rounds), "rows/s") +
                              ", " + std::to_string(g_startup.ours_faults) + " page faults",
                          "plain C + sqlite3: " +
                              bench_summary::Rate(kGames / Median(g_startup.plain_rounds), "rows/s") +
                              ", " + std::to_string(g_startup.plain_faults) + " page faults",
                          g_startup.round_ratios, "(shown beside the rounds above)");
  }
  return 0;
}
