// Caskel's pre-scan refuses an archive whose headers add up to more than one unpacking may
// write, before anything is unpacked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installers/rar/extraction_state.h"
#include "platform/win/code_page.h"
#include "platform/win/paths.h"
#include "tests/support/script_files.h"
#include "tools/store-rar/store_rar.h"

namespace installers::rar {
namespace {

struct ScanCase {
  const char* label;
  std::uint64_t recorded;  // the second file's recorded size
  int code;
};

class ScanLimits : public testing::TestWithParam<ScanCase> {};

TEST_P(ScanLimits, TheRecordedTotalDecides) {
  test_support::TestFolder folder(L"scanlimits");
  store_rar::Writer writer(folder.host / "a.rar");
  ASSERT_TRUE(writer.Add({"a.txt", store_rar::EntryKind::kFile, "fine", "", 0}));
  ASSERT_TRUE(writer.Add({"big.bin", store_rar::EntryKind::kFile, "small", "", 0}, GetParam().recorded));
  ASSERT_TRUE(writer.Finish());
  ExtractionState state(nullptr);
  const int code = state.ScanArchive(win::EncodeCodePage(win::GetACP(), folder.Windows(L"a.rar")));
  EXPECT_EQ(code, GetParam().code) << state.error();
}

INSTANTIATE_TEST_SUITE_P(
    Rar, ScanLimits,
    testing::Values(ScanCase{"JustTwoGiB", (std::uint64_t{2} << 30) - 4, 0},
                    ScanCase{"OverTwoGiB", (std::uint64_t{2} << 30) - 3, 8},
                    ScanCase{"FarOver", std::uint64_t{1} << 40, 8}),
    [](const testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace installers::rar
