/*
 * Tests the locked value holder: it starts with a default value, returns what was last set, and a
 * reader never sees a value half replaced while another thread is setting it.
 */
#include "platform/win/locked_value.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

struct Pair {
  std::string first;
  std::string second;
};

TEST(LockedValue, StartsDefaultAndKeepsWhatIsSet) {
  win::LockedValue<Pair> value;
  EXPECT_TRUE(value.Get().first.empty());
  value.Set({"a", "b"});
  EXPECT_EQ(value.Get().first, "a");
  EXPECT_EQ(value.Get().second, "b");
}

// Readers see either whole value while another thread replaces it, never a mix of both.
TEST(LockedValue, ReadersNeverSeeAHalfWrittenValue) {
  // Within each pair both strings are equal, so first != second can only mean a read mixed parts
  // of the two values.
  const Pair left{std::string(64, 'l'), std::string(64, 'l')};
  const Pair right{std::string(64, 'r'), std::string(64, 'r')};
  win::LockedValue<Pair> value;
  value.Set(left);
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    // The writer alternates the two pairs until the reader has made its 20000 reads.
    for (int i = 0; !stop; ++i) value.Set(i % 2 ? left : right);
  });
  int mixed = 0;
  for (int i = 0; i < 20000; ++i) {
    const Pair seen = value.Get();
    if (seen.first != seen.second) ++mixed;
  }
  stop = true;
  writer.join();
  EXPECT_EQ(mixed, 0);
}

}  // namespace
