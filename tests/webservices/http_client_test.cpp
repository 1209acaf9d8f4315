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

}  // namespace
}  // namespace webservices
