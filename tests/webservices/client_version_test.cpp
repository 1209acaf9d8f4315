// The version comparison of the update check.
#include "webservices/client_version.h"

#include <gtest/gtest.h>

namespace webservices {
namespace {

// One row of the table: the file's version string, the server's version string, and the answer
// IsNewerVersion must give for that pair.
struct VersionCase {
  const wchar_t* file;
  const wchar_t* server;
  bool newer;
};

class IsNewerVersionTest : public testing::TestWithParam<VersionCase> {};

TEST_P(IsNewerVersionTest, ComparesPartByPart) {
  const VersionCase& c = GetParam();
  // PrintToString quotes the wide strings, so an empty or space-led version stays visible in a
  // failure message.
  EXPECT_EQ(IsNewerVersion(c.file, c.server), c.newer)
      << "file " << testing::PrintToString(std::wstring(c.file)) << " server "
      << testing::PrintToString(std::wstring(c.server));
}

INSTANTIATE_TEST_SUITE_P(
    Table, IsNewerVersionTest,
    testing::Values(
        VersionCase{L"2.0.0.0", L"2.0.0.1", true},
        VersionCase{L"2.0.0.1", L"2.0.0.1", false},
        VersionCase{L"2.0.0.2", L"2.0.0.1", false},
        VersionCase{L"2.0.0.0", L"2.0.0.1b", false},  // not all digits
        VersionCase{L"2.0.0.0", L" 2.0.0.1", false},
        VersionCase{L"2.0.0.0", L"-3", false},
        VersionCase{L"1.0.9.0", L"1.1.0", true},
        VersionCase{L"2.0.0.0", L"", false},
        VersionCase{L"2.0.0.0", L"...", false},
        VersionCase{L"", L"1.0", true},
        // Parts compare as numbers, whatever their number of digits.
        VersionCase{L"1.10.0.0", L"1.9.0.0", false},
        VersionCase{L"2.0.0.9", L"2.0.0.10", true},
        VersionCase{L"2.0.0.0", L"2.0.0", false},
        VersionCase{L"2.0.0", L"2.0.0.0", false},
        VersionCase{L"2.0.0.0", L"2.0.0.0.1", true},
        VersionCase{L"1.0.0.0", L"01.00.0.0", false},
        VersionCase{L"1.0.0.0", L"2", true},
        VersionCase{L"1.0", L"99999999999999999999999", true},
        VersionCase{L"99999999999999999999999", L"99999999999999999999998", false},
        VersionCase{L"1.0.0 beta", L"1.0.1", true},
        VersionCase{L"1.0.1 beta", L"1.0.1", false}));

}  // namespace
}  // namespace webservices
