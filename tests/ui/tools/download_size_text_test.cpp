// The sizes of the download-centre rows in units that fit the package.
#include "ui/tools/download_size_text.h"

#include <gtest/gtest.h>

namespace client_ui {
namespace {

// Binary units: one KB is 1024 bytes and one MB is 1024 KB, so 300 * kKiB shows as "300KB".
constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * kKiB;

// The total picks the unit. Below one MB, both sides show in whole KB and the remainder is
// dropped, so 150 KB + 512 gives "150KB". From one MB up, both sides show in MB with two decimals.
// An unknown total of 0 also takes the MB form.
TEST(DownloadSizeText, ProgressOfASmallPackageIsInKilobytes) {
  const struct {
    std::uint64_t done, total;
    const wchar_t* text;
  } cases[] = {
      {0, 300 * kKiB, L"0KB/300KB"},
      {150 * kKiB + 512, 300 * kKiB, L"150KB/300KB"},
      {kMiB - 1, kMiB - 1, L"1023KB/1023KB"},
      {kMiB / 2, kMiB, L"0.50MB/1.00MB"},
      {50 * kMiB, 200 * kMiB, L"50.00MB/200.00MB"},
      {0, 0, L"0.00MB/0.00MB"},  // the total is not known yet
  };
  for (const auto& c : cases) EXPECT_EQ(ProgressSizesText(c.done, c.total), c.text) << c.total;
}

// The done side is always zero with no decimals. 1024 MB stays in MB here rather than turning into
// GB, and a size of 0 takes the MB form.
TEST(DownloadSizeText, AWaitingTaskShowsItsPackageInFittingUnits) {
  EXPECT_EQ(WaitingSizesText(300 * kKiB), L"0KB/300KB");
  EXPECT_EQ(WaitingSizesText(1024 * kMiB), L"0MB/1024.00MB");
  EXPECT_EQ(WaitingSizesText(0), L"0MB/0.00MB");
}

// The mb argument picks MB or GB, with 2560 / 1024 giving "2.50GB". When mb is 0, the bytes give
// KB, and zero bytes gives "<1MB".
TEST(DownloadSizeText, AFinishedPackageUsesKilobytesMegabytesOrGigabytes) {
  const struct {
    std::uint64_t bytes;
    int mb;
    const wchar_t* text;
  } cases[] = {
      {300 * kKiB, 0, L"300KB"}, {0, 0, L"<1MB"}, {3 * kMiB, 3, L"3MB"}, {0, 1023, L"1023MB"},
      {0, 1024, L"1.00GB"},      {0, 2560, L"2.50GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(PackSizeText(c.bytes, c.mb), c.text) << c.bytes << " " << c.mb;
}

// The cause is appended after a fixed prefix.
TEST(DownloadSizeText, AWaitForTheSourceNamesItsCause) {
  EXPECT_EQ(SourceWaitText(L"无可用源"), L"等待下载源：无可用源");
}

}  // namespace
}  // namespace client_ui
