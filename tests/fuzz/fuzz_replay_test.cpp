// Feeds a fuzz target's seed corpus and the inputs of its fixed crashes
// (fuzz/corpus/<target>, fuzz/regressions/<target>) to its entry function, in the sanitizer
// build of the tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The fuzz target's entry function with the C linkage libFuzzer uses; every replayed input must
// make it return 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {
namespace fs = std::filesystem;

// Regular files only, sorted so inputs replay in the same order on each run; a missing folder
// gives an empty list, because the error_code overload reports the error instead of throwing.
std::vector<fs::path> InputsIn(const fs::path& folder) {
  std::vector<fs::path> inputs;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored))
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

void Replay(const char* kind) {
  const fs::path folder = fs::path(PARVOLO_FUZZ_FOLDER) / kind / PARVOLO_FUZZ_TARGET;
  const std::vector<fs::path> inputs = InputsIn(folder);
  for (const fs::path& input : inputs) {
    // Names the input file in any failure raised while it runs.
    SCOPED_TRACE(input.string());
    std::ifstream file(input, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
  }
  // Printing the count shows when a folder held nothing, since an empty folder passes silently.
  std::cout << inputs.size() << " inputs of " << folder.string() << "\n";
}

TEST(FuzzReplayTest, SeedCorpus) {
  // An empty seed corpus would make the replay pass while testing nothing; the regressions folder
  // may be empty.
  ASSERT_FALSE(InputsIn(fs::path(PARVOLO_FUZZ_FOLDER) / "corpus" / PARVOLO_FUZZ_TARGET).empty());
  Replay("corpus");
}

TEST(FuzzReplayTest, FixedCrashes) { Replay("regressions"); }

}  // namespace
