/*
 * Tests the options object from MakePlinthorOptions. Parse reads a whole command line, program
 * name included, and sets autorun, skipupdate, clearcache, mode, type and id. A URL argument is
 * handed to the object's router, whose start-up handlers set mode, type and id from the URL's host
 * and query. Errors are printed on standard output rather than thrown, and values stored before an
 * error stay. SetUrlCommandHandlers replaces the router's handlers, and ParseCommandLineOptions
 * parses a line into a boost variables map.
 */
#include "foundation/plinthor_options.h"

#include <gtest/gtest.h>

#include <climits>

namespace {
using foundation::kModeInstall;
using foundation::kModeNone;
using foundation::kModeRunGame;
using foundation::kModeUninstall;
using foundation::kModeViewGame;

struct Expected {
  // The defaults are what an untouched options object holds: no flags, kModeNone, and INT_MAX for
  // type and id.
  bool autorun = false;
  bool skipupdate = false;
  bool clearcache = false;
  int mode = kModeNone;
  int type = INT_MAX;
  int id = INT_MAX;
  bool error = false;  // a parse error is reported on standard output
};

struct Case {
  std::wstring arguments;  // after the program name
  Expected expected;
};

// Compares every field but error, which the caller checks from what was printed.
void ExpectOptions(const foundation::PlinthorOptions& options, const Expected& expected, const std::wstring& line) {
  const std::string where = testing::PrintToString(line);
  EXPECT_EQ(options.autorun, expected.autorun) << where;
  EXPECT_EQ(options.skipupdate, expected.skipupdate) << where;
  EXPECT_EQ(options.clearcache, expected.clearcache) << where;
  EXPECT_EQ(options.mode, expected.mode) << where;
  EXPECT_EQ(options.type, expected.type) << where;
  EXPECT_EQ(options.id, expected.id) << where;
}

TEST(PlinthorOptions, CommandLines) {
  // -su and its quoted form set skipupdate. With -h the following -s sets nothing, and -u with an
  // id changes no field. A rungame URL selects view mode, and with -a a URL is not dispatched. A
  // token that only contains the scheme is skipped and the later URL is used. An id past int's
  // range is an error.
  const Case cases[] = {
      {L"", {}},
      {L"-su", {.skipupdate = true}},
      {L"\"-su\"", {.skipupdate = true}},
      {L"-s", {.skipupdate = true}},
      {L"--skipupdate", {.skipupdate = true}},
      {L"--skip", {.skipupdate = true}},
      {L"-s -c", {.skipupdate = true}},
      {L"-c", {.clearcache = true}},
      {L"-a", {.autorun = true}},
      {L"-h -s", {}},
      {L"-r 10001", {.mode = kModeRunGame, .id = 10001}},
      {L"-r10001", {.mode = kModeRunGame, .id = 10001}},
      {L"--rungame=10001", {.mode = kModeRunGame, .id = 10001}},
      {L"--rungame 10001", {.mode = kModeRunGame, .id = 10001}},
      {L"-v 7 -r 8", {.mode = kModeRunGame, .id = 8}},
      {L"--viewgame=7", {.mode = kModeViewGame, .id = 7}},
      {L"-u 5", {}},
      {L"/restart", {}},
      // URL commands on the command line.
      {L"tesselclient://rungame/?id=10001", {.mode = kModeViewGame, .type = 0, .id = 10001}},
      {L"-s \"tesselclient://install/?type=game&id=5\"",
       {.skipupdate = true, .mode = kModeInstall, .type = 0, .id = 5}},
      {L"-a tesselclient://rungame/?id=5", {.autorun = true}},
      {L"x-tesselclient://rungame/?id=5 tesselclient://uninstall/?id=6", {.mode = kModeUninstall, .type = 0, .id = 6}},
      // Errors: reported, nothing thrown, the URL still dispatched.
      {L"--bogus tesselclient://viewgame/?id=3", {.mode = kModeViewGame, .type = 0, .id = 3, .error = true}},
      {L"-x", {.error = true}},
      {L"-r abc", {.error = true}},
      {L"-r 99999999999999", {.error = true}},
      {L"-r", {.error = true}},
      // What was stored before the error stays.
      {L"-r 1 -r 2", {.mode = kModeRunGame, .id = 1, .error = true}},
      {L"-sz", {.error = true}},
      {L"-su5", {.skipupdate = true}},  // -s, then -u with the value 5
      {L"--rungame=游戏", {.error = true}},
  };
  for (const Case& c : cases) {
    // The program path is quoted and has spaces, so Parse must split it off before reading
    // options.
    const std::wstring line = L"\"C:\\Program Files\\Parvolo\\Parvolo.exe\" " + c.arguments;
    auto options = foundation::MakePlinthorOptions();
    // Output is captured per case, and anything printed counts as a reported error.
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(options->Parse(line));
    const std::string printed = testing::internal::GetCapturedStdout();
    ExpectOptions(*options, c.expected, line);
    EXPECT_EQ(!printed.empty(), c.expected.error) << testing::PrintToString(line) << " printed " << printed;
  }
}

TEST(PlinthorOptions, StartUpUrlHandlers) {
  struct UrlCase {
    std::string url;
    Expected expected;
  };
  // type=game gives 0, patch 1 and tools 3. type is case-sensitive, and an unknown one leaves
  // INT_MAX. install needs both type and id. An empty id gives 0 and one past int's range becomes
  // INT_MAX. Quotes or a missing slash before '?' are accepted, and an unknown host sets nothing.
  const UrlCase cases[] = {
      {"tesselclient://install/?type=game&id=5", {.mode = kModeInstall, .type = 0, .id = 5}},
      {"tesselclient://install/?type=tools&id=12", {.mode = kModeInstall, .type = 3, .id = 12}},
      {"tesselclient://install/?type=Game&id=5", {.mode = kModeInstall, .type = INT_MAX, .id = 5}},
      {"tesselclient://install/?type=patch&id=", {.mode = kModeInstall, .type = 1, .id = 0}},
      {"tesselclient://install/?type=game", {}},
      {"tesselclient://install/?id=5", {}},
      {"tesselclient://install/", {}},
      {"tesselclient://viewgame/?id=99999999999", {.mode = kModeViewGame, .type = 0, .id = INT_MAX}},
      {"tesselclient://rungame?id=10001", {.mode = kModeViewGame, .type = 0, .id = 10001}},
      {"\"tesselclient://rungame/?id=10001\"", {.mode = kModeViewGame, .type = 0, .id = 10001}},
      {"tesselclient://rungame/?game=1", {}},
      {"tesselclient://uninstall/?id=9", {.mode = kModeUninstall, .type = 0, .id = 9}},
      {"tesselclient://nosuch/?id=1", {}},
  };
  for (const UrlCase& c : cases) {
    auto options = foundation::MakePlinthorOptions();
    options->Parse(L"Parvolo.exe");
    options->router->Dispatch(c.url);
    // The URLs are ASCII, so widening byte by byte is enough to label the case.
    ExpectOptions(*options, c.expected, std::wstring(c.url.begin(), c.url.end()));
  }
}

TEST(PlinthorOptions, ReplacedHandlersActInsteadOfTheStartUpOnes) {
  auto options = foundation::MakePlinthorOptions();
  options->Parse(L"Parvolo.exe");
  std::vector<std::string> calls;
  auto record = [&](const char* name) {
    return [&calls, name](const std::string& query) { calls.push_back(std::string(name) + ":" + query); };
  };
  // Each replacement records its name and the query it gets, the text after '?'.
  options->SetUrlCommandHandlers(record("install"), record("rungame"), record("viewgame"), record("uninstall"));
  for (const char* url : {"tesselclient://install/?type=game&id=5", "tesselclient://rungame/?id=1",
                          "tesselclient://viewgame/?id=2", "tesselclient://uninstall/?id=3"}) {
    // Dispatch reports success for each of the four hosts.
    EXPECT_TRUE(options->router->Dispatch(url));
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"install:type=game&id=5", "rungame:id=1", "viewgame:id=2",
                                             "uninstall:id=3"}));
  // The replacements acted instead of the start-up handlers, so no field changed.
  ExpectOptions(*options, {}, L"after replacing");
}

TEST(PlinthorOptions, ProcessCommandLineNeverThrows) {
  auto options = foundation::MakePlinthorOptions();
  testing::internal::CaptureStdout();
  // Called without a line. Whatever it prints is captured and dropped; it must not throw and must
  // leave a router.
  EXPECT_NO_THROW(options->Parse());
  testing::internal::GetCapturedStdout();
  EXPECT_NE(options->router, nullptr);
}

TEST(ParseCommandLineOptions, ShortOptionRulesAloneRejectSu) {
  namespace po = boost::program_options;
  po::options_description description;
  description.add_options()("skipupdate,s", "skipupdate")("uninstall,u", po::value<int>(), "uninstall game");
  po::variables_map variables;
  testing::internal::CaptureStdout();
  // With only these short-option rules, -su fails, prints an error and stores nothing, unlike
  // Parse in the cases above.
  EXPECT_FALSE(foundation::ParseCommandLineOptions(description, variables, L"prog -su"));
  EXPECT_NE(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(variables.count("skipupdate"), 0u);
}

TEST(ParseCommandLineOptions, StoresAndNotifies) {
  namespace po = boost::program_options;
  int value = 0;
  po::options_description description;
  description.add_options()("count,n", po::value<int>(&value), "count");
  po::variables_map variables;
  // The value is written through to the bound int, and a stray positional word does not fail the
  // parse.
  EXPECT_TRUE(foundation::ParseCommandLineOptions(description, variables, L"prog -n 12 extra"));
  EXPECT_EQ(value, 12);
}

}  // namespace
