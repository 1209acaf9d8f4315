// The local game database with a catalogue of 20,000 games: SaveAll (one transaction, one
// prepared insert reused) and LoadGames, in rows per second of wall-clock time, each round
// side by side with a plain C program on the SQLite library doing the same rows in the same
// folder, journal mode, sync mode and cache size (checked at start), reading each column with
// one sqlite3_column_value call as ours does (bench/sqlite_plain_rows.c). The two take turns
// in every iteration; the summary's ratio is the median of the rounds' ratios with their
// least and greatest, the totals' ratio beside it.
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
  return 0;
}
