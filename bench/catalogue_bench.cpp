// The whole game list from the simulator: request, JSON pre-pass, parse, records. A catalogue
// of 20,000 games; the stages are also timed alone to show where the time goes.
#include <benchmark/benchmark.h>
#include <json/value.h>
#include <json/writer.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/json_reader.h"
#include "games/product_info.h"
#include "tools/platform-sim/families/catalogue_family.h"
#include "tools/platform-sim/simulator.h"
#include "webservices/client_request.h"
#include "webservices/service_urls.h"
#include "webservices/curl_global.h"
#include "games/game_info_parser.h"
#include "games/game_list_reply.h"
#include "webservices/http_client.h"
#include "webservices/service_settings.h"

namespace {

constexpr int kGames = 20000;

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
    return c;
  }();
  return *catalogue;
}

void SetGamesRate(benchmark::State& state) {
  state.counters["games_per_second"] = benchmark::Counter(
      static_cast<double>(kGames) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}

// End to end: GetGameList into a fresh map.
void BM_GetGameList(benchmark::State& state) {
  SharedCatalogue();
  for (auto _ : state) {
    std::map<int, games::GameInfo> games;
    if (webservices::ClientRequest::GetGameList(games) != 1 || games.size() != kGames)
      state.SkipWithError("GetGameList failed");
    benchmark::DoNotOptimize(games);
  }
  SetGamesRate(state);
}
BENCHMARK(BM_GetGameList)->Unit(benchmark::kMillisecond)->UseRealTime();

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
BENCHMARK(BM_ListRequestOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The JSON pre-pass and parse of the reply text.
void BM_ListJsonOnly(benchmark::State& state) {
  Catalogue& catalogue = SharedCatalogue();
  for (auto _ : state) {
    Json::Value root;
    foundation::ParseJson(catalogue.reply, root);
    benchmark::DoNotOptimize(root);
  }
  SetGamesRate(state);
}
BENCHMARK(BM_ListJsonOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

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
BENCHMARK(BM_ListStreamOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The records from the parsed entries.
void BM_ListRecordsOnly(benchmark::State& state) {
  Catalogue& catalogue = SharedCatalogue();
  for (auto _ : state) {
    std::map<int, games::GameInfo> games;
    for (const Json::Value& entry : catalogue.result) {
      games::GameInfo game = games::ParseGameInfo(entry);
      const int id = game.id;
      games.try_emplace(id, std::move(game));
    }
    benchmark::DoNotOptimize(games);
  }
  SetGamesRate(state);
}
BENCHMARK(BM_ListRecordsOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Everything the records touch (registry, special folders) lives in a temporary root.
  std::string pattern = (std::filesystem::temp_directory_path() / "parvolo-bench-XXXXXX").string();
  const char* root = mkdtemp(pattern.data());
  if (root == nullptr) return 2;
  setenv("PARVOLO_ROOT", root, 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return 0;
}
