/*
 * Tests HttpClient::AppendReply, the transfer write callback, in isolation: it appends size times
 * count bytes to a ReplyBuffer, NULs included, and returns how many it took. It returns 0 when the
 * product overflows or the buffer's limit would be passed.
 */
#include "webservices/http_client.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace webservices {
namespace {

class AppendReplyTest : public testing::Test {
 protected:
  ReplyBuffer reply_;
};

TEST_F(AppendReplyTest, AppendsEveryByteNulsIncluded) {
  char first[] = "abc";
  char second[] = {'d', '\0', 'e', 'f'};
  EXPECT_EQ(HttpClient::AppendReply(first, 1, 3, &reply_), 3u);
  EXPECT_EQ(HttpClient::AppendReply(second, 2, 2, &reply_), 4u);
  EXPECT_EQ(reply_.text, std::string("abcd\0ef", 7));
  // A zero-length chunk returns 0 and changes nothing.
  EXPECT_EQ(HttpClient::AppendReply(first, 1, 0, &reply_), 0u);
  EXPECT_EQ(reply_.text.size(), 7u);
}

TEST_F(AppendReplyTest, RefusesSizesThatCannotBeHeld) {
  char byte = 'x';
  const std::size_t huge = std::numeric_limits<std::size_t>::max() / 2 + 1;
  // huge is half of SIZE_MAX plus one, so huge times 2 wraps around to 0; the call must refuse it
  // rather than take it as 0 bytes.
  EXPECT_EQ(HttpClient::AppendReply(&byte, huge, 2, &reply_), 0u);  // size * count overflows
  EXPECT_EQ(HttpClient::AppendReply(&byte, 1, std::numeric_limits<std::size_t>::max(), &reply_), 0u);
  EXPECT_TRUE(reply_.text.empty());
}

// A reply is taken up to its limit exactly; the chunk that would pass it aborts the transfer.
TEST_F(AppendReplyTest, StopsAtTheLimit) {
  reply_.limit = 5;
  char bytes[] = "abcdef";
  EXPECT_EQ(HttpClient::AppendReply(bytes, 1, 3, &reply_), 3u);
  // 3 + 3 = 6 would pass the limit of 5, so none of the chunk is taken, not even the part that
  // would fit.
  EXPECT_EQ(HttpClient::AppendReply(bytes + 3, 1, 3, &reply_), 0u);
  // 3 + 2 reaches the limit exactly and is taken; after that, any single byte is refused.
  EXPECT_EQ(HttpClient::AppendReply(bytes + 3, 1, 2, &reply_), 2u);
  EXPECT_EQ(reply_.text, "abcde");
  EXPECT_EQ(HttpClient::AppendReply(bytes, 1, 1, &reply_), 0u);
}

}  // namespace
}  // namespace webservices
