#include "webservices/http_client.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>

namespace webservices {
namespace {

class AppendReplyTest : public testing::Test {
 protected:
  AppendReplyTest() {
    reply_.data = static_cast<char*>(std::malloc(1));
    reply_.data[0] = '\0';
  }
  ~AppendReplyTest() override { std::free(reply_.data); }
  ReplyBuffer reply_;
};

TEST_F(AppendReplyTest, AppendsAndKeepsTheTerminator) {
  char first[] = "abc";
  char second[] = {'d', '\0', 'e', 'f'};
  EXPECT_EQ(HttpClient::AppendReply(first, 1, 3, &reply_), 3u);
  EXPECT_EQ(HttpClient::AppendReply(second, 2, 2, &reply_), 4u);
  ASSERT_EQ(reply_.size, 7u);
  EXPECT_EQ(std::memcmp(reply_.data, "abcd\0ef", 7), 0);
  EXPECT_EQ(reply_.data[7], '\0');
  EXPECT_EQ(HttpClient::AppendReply(first, 1, 0, &reply_), 0u);
  EXPECT_EQ(reply_.size, 7u);
}

TEST_F(AppendReplyTest, RefusesSizesThatCannotBeHeld) {
  char byte = 'x';
  const std::size_t huge = std::numeric_limits<std::size_t>::max() / 2 + 1;
  EXPECT_EQ(HttpClient::AppendReply(&byte, huge, 2, &reply_), 0u);  // size * count overflows
  EXPECT_EQ(HttpClient::AppendReply(&byte, 1, std::numeric_limits<std::size_t>::max(), &reply_), 0u);
  EXPECT_EQ(reply_.size, 0u);
  EXPECT_EQ(reply_.data[0], '\0');
}

TEST_F(AppendReplyTest, GrowsByDoublingNotByEachChunk) {
  char byte = 'x';
  std::size_t growth_steps = 0;
  std::size_t last_capacity = reply_.capacity;
  for (int i = 0; i < 100000; ++i) {
    ASSERT_EQ(HttpClient::AppendReply(&byte, 1, 1, &reply_), 1u);
    if (reply_.capacity != last_capacity) ++growth_steps;
    last_capacity = reply_.capacity;
  }
  EXPECT_EQ(reply_.size, 100000u);
  EXPECT_EQ(reply_.data[100000], '\0');
  EXPECT_EQ(std::strspn(reply_.data, "x"), 100000u);
  EXPECT_LE(growth_steps, 20u);
  EXPECT_GT(reply_.capacity, reply_.size);
  EXPECT_LE(reply_.capacity, 2 * (reply_.size + 1));
}

}  // namespace
}  // namespace webservices
