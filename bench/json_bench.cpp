// Reading a catalogue-sized reply: jsoncpp alone against the \u pre-pass plus jsoncpp.
#include <benchmark/benchmark.h>
#include <json/reader.h>

#include <cstdio>
#include <map>
#include <string>

#include "foundation/json_reader.h"

namespace {

// "\uXXXX" escapes of a few Chinese words, as the catalogue service sends names.
const char* const kChineseWords[] = {
    R"(\u6E38\u620F)",              // 游戏
    R"(\u89D2\u8272\u626E\u6F14)",  // 角色扮演
    R"(\u4E2D\u6587\u7248)",        // 中文版
    R"(\u4E57\u52A1\u5458)",        // 乗务员 (a trail byte 0x5C in GBK)
    R"(\u4F20\u5947\u300A\u5F81\u9014\u300B)",
    R"(\u52A8\u4F5C\u5192\u9669\uFF01)",
};

// Picks count escaped words with a stride of 7 modulo 6. For example, seed 0 and count 2 give
// indices 0 and 1, while seed 3 and count 1 gives index 3.
std::string Words(int seed, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += kChineseWords[(seed + i * 7) % 6];
  return text;
}

// {"code":0,"data":[...20,000 games of a dozen members each...]}, about 5 MB.
std::string CatalogueReply() {
  std::string json = R"({"code":0,"msg":"ok","total":20000,"data":[)";
  for (int id = 0; id < 20000; ++id) {
    if (id > 0) json += ',';
    const std::string n = std::to_string(id);
    json += R"({"gameId":)" + n;
    json += R"(,"name":")" + Words(id, 1) + " " + n + '"';
    json += R"(,"englishName":"Game )" + n + '"';
    json += R"(,"type":")" + Words(id + 1, 1) + '"';
    // The 1048576ull keeps the product 64-bit. At id % 4000 = 3999 it reaches 4000 MiB, about
    // 4.19e9, which is past a 32-bit int.
    json += R"(,"size":)" + std::to_string(1048576ull * (id % 4000 + 1));
    json += R"(,"version":"1.)" + std::to_string(id % 10) + R"(.3")";
    json += R"(,"score":)" + std::to_string(id % 10) + ".5";
    json += R"(,"isHot":)" + std::string(id % 3 == 0 ? "true" : "false");
    json += R"(,"icon":"/g/)" + n + R"(.png")";
    json += R"(,"torrent":"/t/)" + n + R"(.torrent")";
    json += R"(,"publishTime":"2015-03-)" + std::to_string(id % 28 + 10) + R"(")";
    json += R"(,"summary":")" + Words(id + 2, 1) + R"(\n")";
    json += '}';
  }
  json += "]}";
  return json;
}

// Built once on first use, outside any timed loop, and shared by all three benchmarks.
const std::string& Reply() {
  static const std::string reply = CatalogueReply();
  return reply;
}

void BM_JsoncppParse(benchmark::State& state) {
  const std::string& reply = Reply();
  for (auto _ : state) {
    // A fresh Value and Reader each iteration, so building and destroying the whole tree is part
    // of the time.
    Json::Value root;
    Json::Reader reader;
    if (!reader.parse(reply.data(), reply.data() + reply.size(), root)) state.SkipWithError("");
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}
BENCHMARK(BM_JsoncppParse)->Unit(benchmark::kMillisecond);

void BM_ParseJson(benchmark::State& state) {
  const std::string& reply = Reply();
  for (auto _ : state) {
    Json::Value root;
    // foundation::ParseJson on the same reply. The summary sets this time against jsoncpp's parse
    // alone.
    if (!foundation::ParseJson(reply, root)) state.SkipWithError("");
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}
BENCHMARK(BM_ParseJson)->Unit(benchmark::kMillisecond);

void BM_RewriteJsonEscapesOnly(benchmark::State& state) {
  const std::string& reply = Reply();
  // Declared outside the loop, so after the first iteration the string's capacity is reused. This
  // measures the rewrite without growing its buffer again.
  std::string out;
  for (auto _ : state) {
    if (!foundation::RewriteJsonEscapes(reply, out)) state.SkipWithError("");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}
BENCHMARK(BM_RewriteJsonEscapesOnly)->Unit(benchmark::kMillisecond);

// Prints the table as usual and keeps each benchmark's time for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  // Keeps only per-iteration runs that did not fail, which drops aggregate rows such as means and
  // medians of repetitions. A later run of the same function overwrites an earlier one.
  // GetAdjustedRealTime is in the benchmark's own unit, milliseconds here.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        times_ms_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
  }
  // Prints nothing unless all three benchmarks ran without error. A --benchmark_filter that leaves
  // one out also silences it.
  void PrintSummary() const {
    const auto jsoncpp = times_ms_.find("BM_JsoncppParse");
    const auto ours = times_ms_.find("BM_ParseJson");
    const auto pre_pass = times_ms_.find("BM_RewriteJsonEscapesOnly");
    if (jsoncpp == times_ms_.end() || ours == times_ms_.end() || pre_pass == times_ms_.end()) {
      return;
    }
    // For example, jsoncpp at 50 ms, ParseJson at 60 ms and the rewrite at 8 ms print a ratio of
    // 1.20 and 16.0%.
    std::printf("reply %.2f MB: jsoncpp parse %.1f ms, pre-pass + parse %.1f ms, ratio %.2f; "
                "the pre-pass alone %.1f ms = %.1f%% of jsoncpp's parse\n",
                static_cast<double>(Reply().size()) / 1e6, jsoncpp->second, ours->second,
                ours->second / jsoncpp->second, pre_pass->second,
                pre_pass->second / jsoncpp->second * 100);
  }

 private:
  // Keyed by the benchmark's function name.
  std::map<std::string, double> times_ms_;
};

}  // namespace

// A hand-written main instead of BENCHMARK_MAIN, so the reporter outlives the runs and can print
// the summary after all of them. Leftover unrecognised arguments end the program with status 1
// before anything runs.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintSummary();
  benchmark::Shutdown();
  return 0;
}
