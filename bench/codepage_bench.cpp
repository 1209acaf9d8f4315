// GBK to wide text and back on 10 MB of mixed Chinese and ASCII text.
#include <benchmark/benchmark.h>

#include <iterator>
#include <string>
#include <vector>

#include "foundation/text_conversions.h"
#include "platform/win/code_page.h"

namespace {

// The limit on GBK bytes, not wide characters. The building loop stops at the first piece that
// brings the text to 10 MiB or more, so the text can run past the limit by up to one piece.
constexpr std::size_t kTextBytes = 10 * 1024 * 1024;

// Short texts as the program converts them: names, paths, status lines.
const std::wstring kPieces[] = {L"游戏中心 ", L"Game Center v1.2.3 ", L"《征途》角色扮演，",
                                L"C:\\Games\\乗务员\\setup.exe ", L"下载速度 512 KB/s\r\n"};

// The pieces repeated up to 10 MiB of GBK, as one text and as separate texts.
struct MixedText {
  std::wstring wide;
  std::string gbk;
  std::vector<std::wstring> wide_pieces;
  std::vector<std::string> gbk_pieces;
};

// The function-local static builds the text on the first call. Each benchmark calls this before
// its timed loop, so the building and the 936 encoding never fall inside a measurement. By
// construction, gbk equals the gbk_pieces joined in order, and wide equals the wide_pieces joined
// in order.
const MixedText& Mixed() {
  static const MixedText text = [] {
    MixedText mixed;
    for (std::size_t i = 0; mixed.gbk.size() < kTextBytes; ++i) {
      // Cycles through the five pieces in turn. For example, i = 7 picks kPieces[2].
      const std::wstring& piece = kPieces[i % std::size(kPieces)];
      mixed.wide_pieces.push_back(piece);
      mixed.gbk_pieces.push_back(win::EncodeCodePage(936, piece));
      mixed.wide += piece;
      mixed.gbk += mixed.gbk_pieces.back();
    }
    return mixed;
  }();
  return text;
}

const std::wstring& MixedWide() { return Mixed().wide; }

const std::string& MixedGbk() { return Mixed().gbk; }

void BM_GbkToWide(benchmark::State& state) {
  const std::string& gbk = MixedGbk();
  for (auto _ : state) {
    // The whole 10 MiB goes through one conversion call. The result is a local, so its allocation
    // and freeing are timed each iteration.
    std::wstring wide = foundation::AnsiToWide(gbk);
    benchmark::DoNotOptimize(wide.data());
  }
  // Throughput is counted in GBK input bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gbk.size()));
}
BENCHMARK(BM_GbkToWide)->Unit(benchmark::kMillisecond);

void BM_WideToGbk(benchmark::State& state) {
  const std::wstring& wide = MixedWide();
  // The wide-to-GBK direction also counts GBK bytes. The two directions then report comparable
  // MB/s for the same text.
  const std::size_t gbk_size = MixedGbk().size();
  for (auto _ : state) {
    std::string gbk = foundation::WideToAnsi(wide);
    benchmark::DoNotOptimize(gbk.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gbk_size));
}
BENCHMARK(BM_WideToGbk)->Unit(benchmark::kMillisecond);

void BM_GbkRoundTrip(benchmark::State& state) {
  const std::string& gbk = MixedGbk();
  for (auto _ : state) {
    std::string back = foundation::WideToAnsi(foundation::AnsiToWide(gbk));
    // Only the length is compared, so this catches a changed byte count and not a changed byte.
    if (back.size() != gbk.size()) state.SkipWithError("round trip changed the text");
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gbk.size()));
}
BENCHMARK(BM_GbkRoundTrip)->Unit(benchmark::kMillisecond);

void BM_GbkToWideShortTexts(benchmark::State& state) {
  const MixedText& mixed = Mixed();
  for (auto _ : state) {
    // The same bytes as the whole-text benchmark, but with one call per piece. The gap between the
    // two shows the cost each call carries apart from the text.
    for (const std::string& piece : mixed.gbk_pieces) {
      std::wstring wide = foundation::AnsiToWide(piece);
      benchmark::DoNotOptimize(wide.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * mixed.gbk.size()));
  // The number of conversion calls in each iteration.
  state.counters["texts"] = static_cast<double>(mixed.gbk_pieces.size());
}
BENCHMARK(BM_GbkToWideShortTexts)->Unit(benchmark::kMillisecond);

void BM_WideToGbkShortTexts(benchmark::State& state) {
  const MixedText& mixed = Mixed();
  for (auto _ : state) {
    for (const std::wstring& piece : mixed.wide_pieces) {
      std::string gbk = foundation::WideToAnsi(piece);
      benchmark::DoNotOptimize(gbk.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * mixed.gbk.size()));
  state.counters["texts"] = static_cast<double>(mixed.wide_pieces.size());
}
BENCHMARK(BM_WideToGbkShortTexts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
