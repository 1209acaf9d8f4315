// Reading the public-IP reply and the substring test of the IP record's users.
#include "webservices/ip_location.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace webservices {
namespace {

TEST(ParsePublicIpReply, TakesTheTextBeforeTheQuoteAndComma) {
  struct Case {
    const char* reply;
    const char* ip;
  } cases[] = {
      {R"(var returnCitySN = {"cip": "1.2.3.4", "cid": "110000"};)", "1.2.3.4"},
      {R"({"cip": "1.2.3.4",)", "1.2.3.4"},
      {R"({"cip": "1.2.3.4"})", ""},          // no comma after the marker
      {R"({"cip":"1.2.3.4", "x": 1})", ""},   // no blank after the colon: no marker
      {R"({"cip": ",)", ""},                  // the comma right after the marker
      {R"({"cip": "x,)", ""},                 // one character, taken as the closing quote
      {R"({"cip": "",)", ""},
      {"", ""},
      {"<html>502 Bad Gateway</html>", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ParsePublicIpReply(c.reply), c.ip) << c.reply;
}

TEST(ContainsAnyOf, SubstringOfAnyListedText) {
  const std::array<const char*, 2> isps = {"电信", "联通"};
  EXPECT_TRUE(ContainsAnyOf(isps, "北京联通"));
  EXPECT_FALSE(ContainsAnyOf(isps, "移动"));
  EXPECT_FALSE(ContainsAnyOf(isps, ""));
  const std::array<const char*, 2> with_empty = {"x", ""};
  EXPECT_TRUE(ContainsAnyOf(with_empty, ""));
  EXPECT_TRUE(ContainsAnyOf(with_empty, "abc"));
  const std::vector<const char*> none;
  EXPECT_FALSE(ContainsAnyOf(none, "abc"));
  const std::array<const char*, 2> with_null = {nullptr, "b"};
  EXPECT_TRUE(ContainsAnyOf(with_null, "abc"));
  EXPECT_FALSE(ContainsAnyOf(with_null, "xyz"));
}

TEST(IPInfomation, StartsEmpty) {
  const IPInfomation info;
  for (const std::string* field : {&info.ip, &info.country, &info.area, &info.city, &info.region,
                                   &info.county, &info.isp})
    EXPECT_TRUE(field->empty());
}

}  // namespace
}  // namespace webservices
