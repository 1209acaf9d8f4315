// The whole game list from the simulator: request, parse, records, install states, save-data
// folders. A catalogue of 20,000 games. GetGameList runs on a worker thread, as the client
// runs it, taking turns with an anchor on the same thread doing the same request and the same
// work with RapidJSON's reader alone (no text rules, no fall-back): the records, the install
// states in one registry pass and the save-data folders. The stages are also timed alone to
// show where the time goes. At the end the resident memory the held catalogue costs is
// measured as the client comes to hold it: in fresh processes, each asking the simulator over
// HTTP through the request layer, RefreshGameList on a worker thread moving the records into
// the registry; the resident memory after, against the reply's size.
#include <benchmark/benchmark.h>
#include <json/value.h>
#include <malloc.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <vector>

#include "bench/bench_summary.h"
#include "foundation/json_reader.h"
#include "games/game_entry_fields.h"
#include "games/game_info_parser.h"
#include "games/game_list_reply.h"
#include "games/game_registry.h"
#include "games/product_info.h"
#include "games/utf8_text.h"
#include "tools/platform-sim/families/catalogue_family.h"
#include "tools/platform-sim/simulator.h"
#include "webservices/client_request.h"
#include "webservices/curl_global.h"
#include "webservices/http_client.h"
#include "webservices/service_endpoints.h"
#include "webservices/service_settings.h"
#include "webservices/service_urls.h"

namespace {

constexpr int kGames = 20000;
constexpr int kListRounds = 30;   // GetGameList and its anchor each, in turn
constexpr int kMemoryRuns = 7;    // fresh processes measuring the held catalogue
using Clock = std::chrono::steady_clock;

struct Catalogue {
  platform_sim::Simulator simulator;
  std::string url;
  std::string data_service;  // the data service's setting (what the client's settings hold)
  std::string reply;  // the list reply as the simulator sends it
  Json::Value result;
};

Catalogue& SharedCatalogue() {
  static Catalogue* catalogue = [] {
    auto* c = new Catalogue;
    webservices::InitializeCurl();
    if (!c->simulator.Start()) std::abort();
    std::vector<Json::Value> games;
    games.reserve(kGames);
    for (int i = 0; i < kGames; ++i)
      games.push_back(platform_sim::CatalogueFamily::SampleGame(10000 + i));
    c->simulator.Family<platform_sim::CatalogueFamily>()->SetGames(std::move(games));
    webservices::ServiceEndpoints endpoints;
    for (const auto& [name, url] : c->simulator.Settings()) endpoints.urls[name] = url;
    webservices::SetServiceEndpoints(endpoints);
    c->url = c->simulator.Url(webservices::kDataServiceUrl);
    c->data_service = c->simulator.Settings().at(std::string(webservices::kDataServiceUrl));
    webservices::HttpClient client;
    c->reply = client.Post(c->url.c_str(), R"(JsonData={"code":"10003"})");
    Json::Value root;
    if (!foundation::ParseJson(c->reply, root)) std::abort();
    c->result = root["result"];
    // One untimed round first: the registry store, special folders and the like are opened
    // once per process, not once per round.
    std::map<int, games::GameInfo> warm_up;
    if (webservices::ClientRequest::GetGameList(warm_up) != 1) std::abort();
    return c;
  }();
  return *catalogue;
}

void SetGamesRate(benchmark::State& state) {
  state.counters["games_per_second"] = benchmark::Counter(
      static_cast<double>(kGames) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// The anchor's handler: each known key of an entry straight into the record, texts as UTF-8.
class BareHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, BareHandler> {
 public:
  explicit BareHandler(std::map<int, games::GameInfo>& games) : games_(games) {}
  bool StartObject() {
    if (++depth_ == 3) {
      game_ = games::GameInfo{};
      save_data_ = games::SaveDataSource{};
    }
    return true;
  }
  bool EndObject(rapidjson::SizeType) {
    if (depth_-- == 3) {
      const int id = game_.id;
      const std::size_t before = games_.size();
      games_.try_emplace(games_.end(), id, std::move(game_));
      if (games_.size() != before) save_data_list_.emplace_back(id, std::move(save_data_));
    }
    return true;
  }
  bool StartArray() { return ++depth_ > 0; }
  bool EndArray(rapidjson::SizeType) { return depth_-- > 0; }
  bool Key(const char* name, rapidjson::SizeType length, bool) {
    key_.assign(name, length);
    return true;
  }
  bool Int(int value) { return Number(value); }
  bool Uint(unsigned value) { return Number(static_cast<int>(value)); }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    const std::string_view value(text, length);
    if (key_ == "NGD_ShortName") game_.gameName = games::Utf8ToWideText(value);
    else if (key_ == "EnglishName") game_.productName.assign(value);
    else if (key_ == "NGD_LuncherExePath") game_.gameLauncherEXE = games::Utf8ToWideText(value);
    else if (key_ == "NGD_GameRunExePath") game_.gameRealRunExe = games::Utf8ToWideText(value);
    else if (key_ == "NGD_SetupExePath") game_.setupFile = games::Utf8ToWideText(value);
    else if (key_ == "NGD_UnInstallExePath") game_.unSetupExePath = games::Utf8ToWideText(value);
    else if (key_ == "NGD_Location") game_.searchString = games::Utf8ToWideText(value);
    else if (key_ == "XG_ImageUrl") game_.cover.url.assign(value);
    else if (key_ == "NU_BgUrl") game_.background.url.assign(value);
    else if (key_ == "NU_IconUrl") game_.icon.url.assign(value);
    else if (key_ == "XGP_BoxShortcoutIcon") game_.shortcutIcon.url.assign(value);
    else if (key_ == "NGD_TorrentUrl") game_.torrentUrl.assign(value);
    else if (key_ == "NGD_ConfigExePath") game_.configExePath = games::Utf8ToWideText(value);
    else if (key_ == "NGD_RunParam") game_.runParam = games::Utf8ToWideText(value);
    else if (key_ == "NGD_SaveDataSubDirectory") save_data_.sub_folder.assign(value);
    return true;
  }
  // The records' save-data sources, in the order read.
  std::vector<std::pair<int, games::SaveDataSource>>& save_data() { return save_data_list_; }

 private:
  bool Number(int value) {
    if (key_ == "NGD_GameId") game_.id = value;
    else if (key_ == "GameSize") game_.gameSize = value;
    else if (key_ == "GameSpace") game_.gameSpace = value;
    else if (key_ == "NGD_MaskColor") game_.maskColorID = value;
    else if (key_ == "PlatFormId") game_.launchType = value;
    else if (key_ == "NGD_LocationType") game_.locationSearchType = value;
    else if (key_ == "NGD_InstallType") game_.installType = value;
    else if (key_ == "NGD_UploadAuthority") game_.uploadAuthority = value;
    else if (key_ == "NGD_SaveDataParentDirectory") save_data_.kind = value;
    return true;
  }

  std::map<int, games::GameInfo>& games_;
  games::GameInfo game_;
  games::SaveDataSource save_data_;
  std::vector<std::pair<int, games::SaveDataSource>> save_data_list_;
  std::string key_;
  int depth_ = 0;
};

// The request, the records, then what ours does after reading them: the install states in
// one registry pass and the save-data folders.
bool BareGetGameList(const std::string& url, std::map<int, games::GameInfo>& games) {
  std::string reply;
  {
    webservices::HttpClient client;
    reply = client.Post(url.c_str(), R"(JsonData={"code":"10003"})");
  }
  BareHandler handler(games);
  rapidjson::MemoryStream stream(reply.data(), reply.size());
  rapidjson::Reader reader;
  if (!reader.Parse(stream, handler)) return false;
  std::vector<games::ProductInfo*> products;
  products.reserve(games.size());
  for (auto& [id, game] : games) products.push_back(&game);
  games::RefreshInstallStates(products);
  for (auto& [id, source] : handler.save_data())
    games.at(id).ApplySaveDataFolder(source.kind, source.sub_folder);
  return true;
}

// One long-lived thread that runs what it is given, one task at a time, as the client's
// workers run its requests.
class Worker {
 public:
  Worker() : thread_([this] { Loop(); }) {}
  ~Worker() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  // Runs `task` on the worker and waits for it to end.
  void Run(std::function<void()> task) {
    std::unique_lock lock(mutex_);
    task_ = std::move(task);
    wake_.notify_all();
    wake_.wait(lock, [&] { return !task_; });
  }

 private:
  void Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || static_cast<bool>(task_); });
      if (stopping_) return;
      lock.unlock();
      task_();
      lock.lock();
      task_ = nullptr;
      wake_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::function<void()> task_;
  bool stopping_ = false;
  std::thread thread_;
};

struct Turns {
  double ours_cpu = 0;  // CPU seconds of the worker thread (the simulator serves on another)
  double anchor_cpu = 0;
  std::vector<double> ours_rounds;    // seconds of each round
  std::vector<double> anchor_rounds;
  std::vector<double> round_ratios;  // anchor / ours of each round
  bool failed = false;
};

// GetGameList into a fresh map on the worker (freeing the previous one is part of the round),
// taking turns with the anchor on the same worker.
Turns TimeListOnWorker() {
  Catalogue& catalogue = SharedCatalogue();
  Worker worker;
  Turns turns;
  const auto timed = [&](auto&& list, double& cpu_total) {
    double took = -1;
    worker.Run([&] {
      const double cpu = bench_summary::ThreadCpuSeconds();
      const auto start = Clock::now();
      bool ok = false;
      {
        std::map<int, games::GameInfo> games;
        ok = list(games) && games.size() == kGames;
        benchmark::DoNotOptimize(games);
      }
      if (ok) took = Seconds(Clock::now() - start);
      cpu_total += bench_summary::ThreadCpuSeconds() - cpu;
    });
    return took;
  };
  const auto ours = [&] {
    return timed([](auto& games) { return webservices::ClientRequest::GetGameList(games) == 1; },
                 turns.ours_cpu);
  };
  const auto anchor = [&] {
    return timed([&](auto& games) { return BareGetGameList(catalogue.url, games); }, turns.anchor_cpu);
  };
  ours();  // untimed, the worker's first
  anchor();
  turns.ours_cpu = turns.anchor_cpu = 0;
  bool ours_first = true;
  for (int round = 0; round < kListRounds; ++round) {
    const auto [took, anchor_took] = bench_summary::InterleavedRound(ours_first, ours, anchor);
    if (took <= 0 || anchor_took <= 0) {
      turns.failed = true;
      break;
    }
    turns.ours_rounds.push_back(took);
    turns.anchor_rounds.push_back(anchor_took);
    turns.round_ratios.push_back(anchor_took / took);
  }
  return turns;
}

// The request alone: the reply bytes over loopback.
void BM_ListRequestOnly(benchmark::State& state) {
  Catalogue& catalogue = SharedCatalogue();
  for (auto _ : state) {
    webservices::HttpClient client;
    std::string reply = client.Post(catalogue.url.c_str(), R"(JsonData={"code":"10003"})");
    benchmark::DoNotOptimize(reply);
  }
  SetGamesRate(state);
  state.counters["reply_MB"] = static_cast<double>(catalogue.reply.size()) / 1e6;
}
BENCHMARK(BM_ListRequestOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// The streaming reader alone on the reply text: records, install states, save-data folders.
void BM_ListStreamOnly(benchmark::State& state) {
  Catalogue& catalogue = SharedCatalogue();
  for (auto _ : state) {
    std::map<int, games::GameInfo> games;
    if (games::ReadGameListReply(catalogue.reply, games) != 1) state.SkipWithError("no list");
    benchmark::DoNotOptimize(games);
  }
  SetGamesRate(state);
}
BENCHMARK(BM_ListStreamOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// The document reader on the same text (the path of replies the stream leaves to it).
void BM_ListDocumentOnly(benchmark::State& state) {
  Catalogue& catalogue = SharedCatalogue();
  for (auto _ : state) {
    std::map<int, games::GameInfo> games;
    if (games::ReadGameListReply(catalogue.reply, games, games::ListReader::kDocument) != 1)
      state.SkipWithError("no list");
    benchmark::DoNotOptimize(games);
  }
  SetGamesRate(state);
}
BENCHMARK(BM_ListDocumentOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// The install states of the whole list in one registry pass.
void BM_ListInstallStatesOnly(benchmark::State& state) {
  std::map<int, games::GameInfo> games;
  games::ReadGameListReply(SharedCatalogue().reply, games);
  std::vector<games::ProductInfo*> products;
  for (auto& [id, game] : games) products.push_back(&game);
  for (auto _ : state) games::RefreshInstallStates(products);
  SetGamesRate(state);
}
BENCHMARK(BM_ListInstallStatesOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// The heap bytes behind a text: its block (usable size plus the allocator's header), none
// when it is held inside the string object.
template <class Text>
std::size_t TextHeapBytes(const Text& text) {
  const auto* inside = reinterpret_cast<const char*>(&text);
  const auto* data = reinterpret_cast<const char*>(text.data());
  if (data >= inside && data < inside + sizeof text) return 0;
  return malloc_usable_size(const_cast<char*>(data)) + sizeof(std::size_t);
}

// Where the held catalogue's heap goes: the map's nodes, the texts, and what the texts
// would take with no spare capacity.
void PrintRecordBreakdown(const std::map<int, games::GameInfo>& games) {
  std::size_t texts = 0;
  std::size_t exact = 0;
  std::size_t blocks = 0;
  const auto add = [&](const auto& text) {
    const std::size_t bytes = TextHeapBytes(text);
    if (bytes == 0) return;
    texts += bytes;
    ++blocks;
    using Char = typename std::decay_t<decltype(text)>::value_type;
    exact += ((text.size() + 1) * sizeof(Char) + sizeof(std::size_t) + 15) / 16 * 16;
  };
  for (const auto& [id, game] : games) {
    for (const std::wstring* wide :
         {&game.gameName, &game.gameLauncherEXE, &game.gameRealRunExe, &game.setupFile,
          &game.unSetupExePath, &game.installpath, &game.runParam, &game.searchString,
          &game.gameType, &game.maskImage, &game.reserved9, &game.configExePath})
      add(*wide);
    for (const std::string* narrow :
         {&game.productName, &game.torrentUrl, &game.launchPageUrl, &game.savedataFolder,
          &game.compatibilityModeReg})
      add(*narrow);
    for (const games::PictureInfo* picture :
         {&game.icon, &game.shortcutIcon, &game.background, &game.cover}) {
      add(picture->fileName);
      add(picture->filePath);
      add(picture->url);
    }
  }
  const double count = static_cast<double>(games.size());
  const std::size_t node = sizeof(games::GameInfo) + 4 * sizeof(void*);  // the map's links and key
  std::printf("per game: record %zu bytes (map node ~%zu), texts %.0f bytes in %.1f blocks "
              "(%.0f without spare capacity)\n",
              sizeof(games::GameInfo), node, static_cast<double>(texts) / count,
              static_cast<double>(blocks) / count, static_cast<double>(exact) / count);
}

long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * ::sysconf(_SC_PAGESIZE);
}

// One measure, in a process of its own: what the client has done before a refresh is done
// first (the request layer has made a request, the registry store and special folders have
// been opened by a small list), then RefreshGameList runs on a worker thread against the
// simulator of the parent process. Prints "held <games> <resident bytes> <heap bytes>".
int MeasureCatalogueMemory(const char* data_service) {
  webservices::InitializeCurl();
  webservices::ServiceEndpoints endpoints;
  endpoints.urls[std::string(webservices::kDataServiceUrl)] = data_service;
  webservices::SetServiceEndpoints(endpoints);
  {
    int version = 0;
    if (webservices::ClientRequest::GetCatalogueVersion(version) != 1) return 1;
    Json::Value small;
    small["resultCode"] = 1;
    small["result"].append(platform_sim::CatalogueFamily::SampleGame(10000));
    std::map<int, games::GameInfo> warm_up;
    if (games::ReadGameListReply(small.toStyledString(), warm_up) != 1) return 1;
  }
  games::GameRegistry registry;
  const long before = ResidentBytes();
  const auto used_before = mallinfo2().uordblks;
  int result = 0;
  std::thread worker([&] { result = registry.RefreshGameList(); });
  worker.join();
  const long with = ResidentBytes();
  const auto used_with = mallinfo2().uordblks;
  auto lock = registry.Lock();
  if (result != 1) return 1;
  std::printf("held %zu %ld %zu\n", registry.games().size(), with - before, used_with - used_before);
  PrintRecordBreakdown(registry.games());
  return 0;
}

struct MemoryRuns {
  std::vector<double> resident;  // bytes, one a run
  std::vector<double> heap;
};

// Runs the measure in kMemoryRuns fresh processes of this program.
MemoryRuns RunMemoryMeasures() {
  Catalogue& catalogue = SharedCatalogue();
  MemoryRuns runs;
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return runs;
  const std::string command = "'" + self.string() + "' --catalogue-memory '" + catalogue.data_service + "'";
  for (int run = 0; run < kMemoryRuns; ++run) {
    std::FILE* child = ::popen(command.c_str(), "r");
    if (child == nullptr) break;
    char line[512];
    bool held = false;
    while (std::fgets(line, sizeof line, child) != nullptr) {
      std::size_t count = 0;
      long resident = 0;
      std::size_t heap = 0;
      if (std::sscanf(line, "held %zu %ld %zu", &count, &resident, &heap) == 3 && count == kGames) {
        runs.resident.push_back(static_cast<double>(resident));
        runs.heap.push_back(static_cast<double>(heap));
        held = true;
      } else if (run == 0) {
        std::fputs(line, stdout);  // the record breakdown, once
      }
    }
    if (::pclose(child) != 0 || !held) {
      std::fprintf(stderr, "the memory measure failed\n");
      break;
    }
  }
  return runs;
}

void ReportCatalogueMemory() {
  const MemoryRuns runs = RunMemoryMeasures();
  if (runs.resident.empty()) return;
  const double reply = static_cast<double>(SharedCatalogue().reply.size());
  std::vector<double> ratios;
  for (double resident : runs.resident) ratios.push_back(resident / reply);
  const double resident = bench_summary::Median(runs.resident);
  const double heap = bench_summary::Median(runs.heap);
  std::printf("\ncatalogue of %d games held as the client holds it: %.1f MB resident (%.1f MB of "
              "heap in use), medians of %zu fresh processes, for a reply of %.1f MB: %s (target <= 2.5x)\n",
              kGames, resident / 1e6, heap / 1e6, runs.resident.size(), reply / 1e6,
              bench_summary::RatioText(ratios).c_str());
  char ours[112];
  char anchor[64];
  std::snprintf(ours, sizeof ours, "%.1f MB resident (%.1f MB heap in use)", resident / 1e6, heap / 1e6);
  std::snprintf(anchor, sizeof anchor, "the reply: %.1f MB", reply / 1e6);
  bench_summary::AddRowText("catalogue of 20,000 games held: HTTP reply, RefreshGameList on a worker (RSS, fresh processes)",
                            ours, anchor, bench_summary::RatioText(ratios) + " x the reply", "<= 2.50");
}

void ReportListOnWorker(const Turns& turns) {
  if (turns.failed || turns.ours_rounds.empty()) {
    std::fprintf(stderr, "GetGameList on the worker failed\n");
    return;
  }
  const auto [fastest, slowest] = std::minmax_element(turns.ours_rounds.begin(), turns.ours_rounds.end());
  const double rounds = static_cast<double>(turns.ours_rounds.size());
  constexpr double kFloor = 150000;  // games/s every round should reach
  const auto under = std::count_if(turns.ours_rounds.begin(), turns.ours_rounds.end(),
                                   [](double seconds) { return kGames / seconds < kFloor; });
  std::printf("GetGameList on a worker, %zu rounds: %.0f games/s median, slowest %.0f, fastest %.0f, "
              "%td under %.0f; anchor %.0f games/s median; anchor/ours %s\n",
              turns.ours_rounds.size(), kGames / bench_summary::Median(turns.ours_rounds),
              kGames / *slowest, kGames / *fastest, under, kFloor,
              kGames / bench_summary::Median(turns.anchor_rounds),
              bench_summary::RatioText(turns.round_ratios).c_str());
  bench_summary::AddRow(
      "GetGameList, 20,000 games, on a worker thread",
      bench_summary::Rate(kGames / bench_summary::Median(turns.ours_rounds), "games/s median") + " (" +
          bench_summary::Rate(kGames / *slowest, "slowest round,") + " " +
          bench_summary::Rate(kGames / *fastest, "fastest,") + " " + std::to_string(under) + " of " +
          std::to_string(turns.ours_rounds.size()) + " rounds under 150000)",
      "request + RapidJSON reader + install states + save-data folders: " +
          bench_summary::Rate(kGames / bench_summary::Median(turns.anchor_rounds), "games/s"),
      turns.round_ratios, ">= 150000 games/s every round");
  bench_summary::AddRow("GetGameList, CPU time of the worker thread",
                        bench_summary::Rate(kGames * rounds / turns.ours_cpu, "games/CPU s"),
                        "the same anchor: " + bench_summary::Rate(kGames * rounds / turns.anchor_cpu, "games/CPU s"),
                        turns.anchor_cpu / turns.ours_cpu, "(beside the wall clock)");
}

}  // namespace

int main(int argc, char** argv) {
  // Everything the records touch (registry, special folders) lives in a temporary root.
  std::string pattern = (std::filesystem::temp_directory_path() / "parvolo-bench-XXXXXX").string();
  const char* root = mkdtemp(pattern.data());
  if (root == nullptr) return 2;
  setenv("PARVOLO_ROOT", root, 1);
  if (argc == 3 && std::strcmp(argv[1], "--catalogue-memory") == 0) {
    const int status = MeasureCatalogueMemory(argv[2]);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return status;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The measured figures first, the stages alone after them.
  ReportListOnWorker(TimeListOnWorker());
  ReportCatalogueMemory();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return 0;
}
