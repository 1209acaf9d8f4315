// The local game database with a catalogue of 20,000 games: SaveAll (one transaction, one
// prepared insert reused) and LoadGames, in rows per second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include "games/local_game_database.h"

namespace {

constexpr int kGames = 20000;
const std::wstring kFolder = L"C:\\bench\\userdata";

void UseOwnRoot() {
  static const bool done = [] {
    const auto root = std::filesystem::temp_directory_path() /
                      ("parvolo-db-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    setenv("PARVOLO_ROOT", root.c_str(), 1);
    std::atexit([] {
      std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                  ("parvolo-db-bench-" + std::to_string(::getpid())));
    });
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

void BM_SaveAll(benchmark::State& state) {
  UseOwnRoot();
  const auto catalogue = MakeCatalogue();
  auto database = games::LocalGameDatabase::Make(kFolder);
  for (auto _ : state) {
    if (database->SaveAll(catalogue) != kGames) state.SkipWithError("SaveAll failed");
  }
  state.counters["rows_per_second"] =
      benchmark::Counter(static_cast<double>(kGames), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SaveAll)->Unit(benchmark::kMillisecond);

void BM_LoadGames(benchmark::State& state) {
  UseOwnRoot();
  auto database = games::LocalGameDatabase::Make(kFolder);
  database->SaveAll(MakeCatalogue());
  for (auto _ : state) {
    // Into an empty map, as at start-up; freeing the records is not timed.
    auto loaded = std::make_unique<std::map<int, games::GameInfo>>();
    if (!database->LoadGames(*loaded) || loaded->size() != kGames) {
      state.SkipWithError("LoadGames failed");
    }
    state.PauseTiming();
    loaded.reset();
    state.ResumeTiming();
  }
  state.counters["rows_per_second"] =
      benchmark::Counter(static_cast<double>(kGames), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LoadGames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
