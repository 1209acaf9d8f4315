// The whole game list from the simulator: request, JSON pre-pass, parse, records, install
// states. A catalogue of 20,000 games. GetGameList takes turns with an anchor doing the same
// request and filling the same records with RapidJSON's reader alone (no text rules, no
// fall-back, no registry); the stages are also timed alone to show where the time goes. At
// the end the resident memory the held catalogue costs is set against the reply's size.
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
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <type_traits>
#include <vector>

#include "bench/bench_summary.h"
#include "foundation/json_reader.h"
#include "games/game_entry_fields.h"
#include "games/game_info_parser.h"
#include "games/game_list_reply.h"
#include "games/product_info.h"
#include "games/utf8_text.h"
#include "tools/platform-sim/families/catalogue_family.h"
#include "tools/platform-sim/simulator.h"
#include "webservices/client_request.h"
#include "webservices/curl_global.h"
#include "webservices/http_client.h"
#include "webservices/service_settings.h"
#include "webservices/service_urls.h"

namespace {

constexpr int kGames = 20000;
using Clock = std::chrono::steady_clock;

struct Catalogue {
  platform_sim::Simulator simulator;
  std::string url;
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
    if (++depth_ == 3) game_ = games::GameInfo{};
    return true;
  }
  bool EndObject(rapidjson::SizeType) {
    if (depth_-- == 3) {
      const int id = game_.id;
      games_.try_emplace(games_.end(), id, std::move(game_));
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
    else if (key_ == "NGD_SaveDataSubDirectory") game_.savedataFolder.assign(value);
    return true;
  }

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
    return true;
  }

  std::map<int, games::GameInfo>& games_;
  games::GameInfo game_;
  std::string key_;
  int depth_ = 0;
};

bool BareGetGameList(const std::string& url, std::map<int, games::GameInfo>& games) {
  std::string reply;
  {
    webservices::HttpClient client;
    reply = client.Post(url.c_str(), R"(JsonData={"code":"10003"})");
  }
  BareHandler handler(games);
  rapidjson::MemoryStream stream(reply.data(), reply.size());
  rapidjson::Reader reader;
  return static_cast<bool>(reader.Parse(stream, handler));
}

struct Turns {
  double ours_seconds = 0;
  double anchor_seconds = 0;
  double ours_cpu = 0;  // CPU seconds of the requesting thread (the simulator serves on another)
  double anchor_cpu = 0;
  double iterations = 0;
  std::vector<double> ours_rounds;  // seconds of each round
  std::vector<double> round_ratios;  // anchor / ours of each round
};
Turns g_list;

// End to end: GetGameList into a fresh map (freeing the previous one is part of the round),
// taking turns with the anchor.
void BM_GetGameList(benchmark::State& state) {
  Catalogue& catalogue = SharedCatalogue();
  Turns turns;
  bool ours_first = true;
  for (auto _ : state) {
    double took = 0;
    double anchor_took = 0;
    const auto run_ours = [&] {
      const double cpu = bench_summary::ThreadCpuSeconds();
      const auto start = Clock::now();
      {
        std::map<int, games::GameInfo> games;
        if (webservices::ClientRequest::GetGameList(games) != 1 || games.size() != kGames)
          state.SkipWithError("GetGameList failed");
        benchmark::DoNotOptimize(games);
      }
      took = Seconds(Clock::now() - start);
      turns.ours_seconds += took;
      turns.ours_cpu += bench_summary::ThreadCpuSeconds() - cpu;
    };
    const auto run_anchor = [&] {
      const double cpu = bench_summary::ThreadCpuSeconds();
      const auto start = Clock::now();
      {
        std::map<int, games::GameInfo> games;
        if (!BareGetGameList(catalogue.url, games) || games.size() != kGames)
          state.SkipWithError("anchor failed");
        benchmark::DoNotOptimize(games);
      }
      anchor_took = Seconds(Clock::now() - start);
      turns.anchor_seconds += anchor_took;
      turns.anchor_cpu += bench_summary::ThreadCpuSeconds() - cpu;
    };
    if (ours_first) {
      run_ours();
      run_anchor();
    } else {
      run_anchor();
      run_ours();
    }
    ours_first = !ours_first;
    turns.ours_rounds.push_back(took);
    turns.round_ratios.push_back(anchor_took / took);
    state.SetIterationTime(took);
  }
  turns.iterations = static_cast<double>(state.iterations());
  g_list = turns;
  state.counters["games_per_second"] = kGames * turns.iterations / turns.ours_seconds;
  state.counters["anchor_games_per_second"] = kGames * turns.iterations / turns.anchor_seconds;
  state.counters["ours_to_anchor"] = turns.anchor_seconds / turns.ours_seconds;
  state.counters["cpu_games_per_second"] = kGames * turns.iterations / turns.ours_cpu;
}
BENCHMARK(BM_GetGameList)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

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

// The resident memory the held catalogue costs, as the program itself holds it: measured in
// a fresh process (bench_catalogue_memory), so that no freed memory of the benchmarks before
// is reused, and with no trimming of the heap that the program does not do itself. That
// process reads the list from the reply's bytes (the in-process simulator's buffers stay out
// of the figure), after one small list first (the registry store and the like are opened once
// per process).
bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string ReadWholeFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int MeasureCatalogueMemory(const char* small_reply, const char* reply_path) {
  {
    std::map<int, games::GameInfo> warm_up;
    if (games::ReadGameListReply(ReadWholeFile(small_reply), warm_up) != 1) return 1;
  }
  const long before = ResidentBytes();
  const auto used_before = mallinfo2().uordblks;
  auto held = std::make_unique<std::map<int, games::GameInfo>>();
  double reply_bytes = 0;
  {
    const std::string reply = ReadWholeFile(reply_path);  // as the reply arrives, then goes
    reply_bytes = static_cast<double>(reply.size());
    if (games::ReadGameListReply(reply, *held) != 1) return 1;
  }
  const long with = ResidentBytes();
  const double heap = static_cast<double>(mallinfo2().uordblks - used_before);
  const double cost = static_cast<double>(with - before);
  std::printf("\ncatalogue of %zu games held: %.1f MB resident (%.1f MB of heap in use) for a "
              "reply of %.1f MB (%.2fx, target <= 2.5x)\n",
              held->size(), cost / 1e6, heap / 1e6, reply_bytes / 1e6, cost / reply_bytes);
  PrintRecordBreakdown(*held);
  char ours[96];
  char anchor[64];
  std::snprintf(ours, sizeof ours, "%.1f MB resident (%.1f MB heap in use)", cost / 1e6, heap / 1e6);
  std::snprintf(anchor, sizeof anchor, "the reply: %.1f MB", reply_bytes / 1e6);
  bench_summary::AddRow("catalogue of 20,000 games held (RSS, fresh process, as held)", ours,
                        anchor, cost / reply_bytes, "<= 2.50");
  return 0;
}

void ReportCatalogueMemory(const char* root) {
  Catalogue& catalogue = SharedCatalogue();
  const std::filesystem::path reply_path = std::filesystem::path(root) / "list-reply.json";
  const std::filesystem::path small_path = std::filesystem::path(root) / "small-reply.json";
  Json::Value small;
  small["resultCode"] = 1;
  small["result"].append(platform_sim::CatalogueFamily::SampleGame(10000));
  if (!WriteFile(reply_path, catalogue.reply) || !WriteFile(small_path, small.toStyledString())) {
    std::fprintf(stderr, "cannot write the replies for the memory measure\n");
    return;
  }
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return;
  const std::string command = "'" + self.string() + "' --catalogue-memory '" + small_path.string() +
                              "' '" + reply_path.string() + "'";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "the memory measure failed\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Everything the records touch (registry, special folders) lives in a temporary root.
  std::string pattern = (std::filesystem::temp_directory_path() / "parvolo-bench-XXXXXX").string();
  const char* root = mkdtemp(pattern.data());
  if (root == nullptr) return 2;
  setenv("PARVOLO_ROOT", root, 1);
  if (argc == 4 && std::strcmp(argv[1], "--catalogue-memory") == 0) {
    const int status = MeasureCatalogueMemory(argv[2], argv[3]);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return status;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_list.iterations > 0) {
    const double games = kGames * g_list.iterations;
    const double slowest = *std::max_element(g_list.ours_rounds.begin(), g_list.ours_rounds.end());
    const double fastest = *std::min_element(g_list.ours_rounds.begin(), g_list.ours_rounds.end());
    bench_summary::AddRow(
        "GetGameList, 20,000 games, in-process simulator",
        bench_summary::Rate(kGames / bench_summary::Median(g_list.ours_rounds), "games/s median") +
            " (" + bench_summary::Rate(kGames / slowest, "slowest round,") + " " +
            bench_summary::Rate(kGames / fastest, "fastest)"),
        "request + bare RapidJSON reader: " +
            bench_summary::Rate(games / g_list.anchor_seconds, "games/s"),
        g_list.round_ratios, ">= 150000 games/s every round");
    bench_summary::AddRow(
        "GetGameList, CPU time of the requesting thread",
        bench_summary::Rate(games / g_list.ours_cpu, "games/CPU s"),
        "request + bare RapidJSON reader: " +
            bench_summary::Rate(games / g_list.anchor_cpu, "games/CPU s"),
        g_list.anchor_cpu / g_list.ours_cpu, ">= 150000 games/s");
  }
  ReportCatalogueMemory(root);
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return 0;
}
