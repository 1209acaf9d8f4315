// Hash results held until the writes of their piece have completed.
#include "platform/bt/writes_in_flight.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bt {
namespace {

TEST(WritesInFlightTest, AResultWithoutWritesInFlightIsDeliveredAtOnce) {
  WritesInFlight writes;
  int delivered = 0;
  writes.AfterWrites({0, 3}, [&] { ++delivered; });
  EXPECT_EQ(delivered, 1);
  // A write that completed before the result does not hold it either.
  writes.Started({0, 3});
  writes.Completed({0, 3});
  writes.AfterWrites({0, 3}, [&] { ++delivered; });
  EXPECT_EQ(delivered, 2);
}

TEST(WritesInFlightTest, AResultWaitsForEveryWriteOfItsPieceAndOnlyThose) {
  WritesInFlight writes;
  std::vector<std::string> order;
  writes.Started({0, 3});
  writes.Started({0, 3});
  writes.Started({0, 4});  // another piece
  writes.Started({1, 3});  // the same piece of another download
  writes.AfterWrites({0, 3}, [&] { order.push_back("hash 3"); });
  writes.AfterWrites({0, 3}, [&] { order.push_back("hash 3 again"); });
  EXPECT_EQ(writes.InFlight({0, 3}), 2);

  writes.Completed({0, 4});
  writes.Completed({1, 3});
  writes.Completed({0, 3});
  EXPECT_TRUE(order.empty());
  writes.Completed({0, 3});
  EXPECT_EQ(order, (std::vector<std::string>{"hash 3", "hash 3 again"}));
  EXPECT_EQ(writes.InFlight({0, 3}), 0);
}

TEST(WritesInFlightTest, AStrayCompletionChangesNothing) {
  WritesInFlight writes;
  writes.Completed({0, 7});
  EXPECT_EQ(writes.InFlight({0, 7}), 0);
  int delivered = 0;
  writes.Started({0, 7});
  writes.Completed({0, 8});
  writes.AfterWrites({0, 7}, [&] { ++delivered; });
  EXPECT_EQ(delivered, 0);
  writes.Completed({0, 7});
  EXPECT_EQ(delivered, 1);
}

// A held result may start a write of its own (libtorrent opens a failed piece again).
TEST(WritesInFlightTest, AHeldResultMayIssueWritesOfItsOwn) {
  WritesInFlight writes;
  int delivered = 0;
  writes.Started({0, 1});
  writes.AfterWrites({0, 1}, [&] {
    ++delivered;
    writes.Started({0, 1});
  });
  writes.Completed({0, 1});
  EXPECT_EQ(delivered, 1);
  EXPECT_EQ(writes.InFlight({0, 1}), 1);
}

}  // namespace
}  // namespace bt
