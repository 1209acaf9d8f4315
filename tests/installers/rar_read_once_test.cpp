// Caskel reads its archive once: the pre-scan reads the headers and passes over the data
// between them, the unpacking reads the data.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "installers/rar/extraction_state.h"
#include "platform/win/code_page.h"
#include "platform/win/paths.h"
#include "tests/support/script_files.h"
#include "tools/store-rar/store_rar.h"

namespace installers::rar {
namespace {

namespace fs = std::filesystem;

// Bytes this process has read so far (files and pipes alike).
std::uint64_t BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

TEST(RarReadOnce, TheScanReadsTheHeadersAndTheUnpackingTheDataOnce) {
  test_support::TestFolder folder(L"readonce");
  // Files of the size of a large read block: a scan reading blocks would read them all.
  constexpr int kFiles = 192;
  constexpr std::size_t kFileSize = 64 * 1024;
  {
    store_rar::Writer writer(folder.host / "game.rar");
    for (int i = 0; i < kFiles; ++i) {
      std::string data(kFileSize, static_cast<char>('a' + i % 26));
      data.replace(0, 8, std::to_string(10000000 + i));
      ASSERT_TRUE(writer.Add({"data/" + std::to_string(i % 8) + "/f" + std::to_string(i) + ".bin",
                              store_rar::EntryKind::kFile, data, "", 0}));
    }
    ASSERT_TRUE(writer.Finish());
  }
  const auto archive_size = fs::file_size(folder.host / "game.rar");
  const std::string archive = win::EncodeCodePage(win::GetACP(), folder.Windows(L"game.rar"));
  ExtractionState state(nullptr);

  const std::uint64_t before_scan = BytesRead();
  ASSERT_EQ(state.ScanArchive(archive), 0) << state.error();
  const std::uint64_t scan_read = BytesRead() - before_scan;
  EXPECT_LT(scan_read, archive_size / 8) << "the scan read " << scan_read << " of " << archive_size << " bytes";

  state.SetPaths(archive, win::EncodeCodePage(win::GetACP(), folder.Windows(L"out")) + "\\");
  const std::uint64_t before_unpack = BytesRead();
  ASSERT_EQ(state.ExtractArchive(archive), 0) << state.error();
  const std::uint64_t unpack_read = BytesRead() - before_unpack;
  EXPECT_GE(unpack_read, archive_size - archive_size / 8);
  EXPECT_LT(unpack_read, archive_size + archive_size / 16)
      << "the unpacking read " << unpack_read << " of " << archive_size << " bytes";
  EXPECT_EQ(state.unpacked_files().size(), static_cast<std::size_t>(kFiles));
  EXPECT_EQ(state.total_percentage(), 100);
  std::ifstream last(folder.host / "out" / "data" / "7" / ("f" + std::to_string(kFiles - 1) + ".bin"), std::ios::binary);
  std::ostringstream text;
  text << last.rdbuf();
  EXPECT_EQ(text.str().size(), kFileSize);
  EXPECT_EQ(text.str().substr(0, 8), std::to_string(10000000 + kFiles - 1));
}

}  // namespace
}  // namespace installers::rar
