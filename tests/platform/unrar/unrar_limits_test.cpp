// What one unpacking may write (entries, bytes, each entry its recorded size) and names that
// differ only in letter case, against archives written for the test.
#include "platform/unrar/unrar.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/win/code_page.h"
#include "platform/win/paths.h"
#include "tests/support/script_files.h"
#include "tools/store-rar/store_rar.h"

namespace {
namespace fs = std::filesystem;
using store_rar::EntryKind;
using test_support::TestFolder;

// Same narrow, code-page form of a path that the unrar API takes.
std::string Ansi(const fs::path& host) { return win::EncodeCodePage(win::GetACP(), win::ToWindowsPath(host)); }

struct Unpacked {
  int result = 0;  // the first failure, else 0
  std::string error;
};

// Stops at the first entry that fails. On failure RARRemoveCreated removes what this run made, and
// the error text is read before the archive closes.
Unpacked Unpack(const fs::path& archive_path, const fs::path& target, const unrar::ExtractionLimits& limits) {
  Unpacked out;
  unrar::OpenArchiveData data;
  data.archive_name = Ansi(archive_path);
  data.open_mode = unrar::RAR_OM_EXTRACT;
  unrar::Archive* archive = unrar::RAROpenArchiveEx(data);
  if (archive == nullptr) return {data.open_result, "cannot open"};
  unrar::RARSetExtractionLimits(archive, limits);
  unrar::HeaderData header;
  int result;
  while ((result = unrar::RARReadHeader(archive, &header)) == unrar::ERAR_SUCCESS) {
    const int processed = unrar::RARProcessFile(archive, unrar::RAR_EXTRACT, Ansi(target) + "\\", "");
    if (processed != unrar::ERAR_SUCCESS) {
      result = processed;
      break;
    }
  }
  out.result = result == unrar::ERAR_END_ARCHIVE ? 0 : result;
  out.error = unrar::RARGetErrorText(archive);
  if (out.result != 0) unrar::RARRemoveCreated(archive);
  unrar::RARCloseArchive(archive);
  return out;
}

// Every file and folder below `folder` with its size ("dir" for folders).
std::map<std::string, std::string> Listing(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).generic_string();
    files[name] = entry.is_directory() ? "dir" : std::to_string(fs::file_size(entry.path()));
  }
  return files;
}

// Every byte is 'x', so the unpacked size equals bytes.
store_rar::Entry File(const std::string& name, std::size_t bytes) {
  return {name, EntryKind::kFile, std::string(bytes, 'x'), "", 0};
}

// An entry and the unpacked size its header records (negative: the data's own).
struct Written {
  store_rar::Entry entry;
  std::int64_t recorded = -1;
};

// A negative recorded size lets the writer use the data's real size; otherwise the header claims
// the given one.
bool WriteArchive(const fs::path& path, const std::vector<Written>& entries) {
  store_rar::Writer writer(path);
  for (const Written& w : entries) {
    const bool added = w.recorded < 0 ? writer.Add(w.entry) : writer.Add(w.entry, static_cast<std::uint64_t>(w.recorded));
    if (!added) return false;
  }
  return writer.Finish();
}

struct LimitCase {
  const char* label;
  std::vector<Written> entries;
  unrar::ExtractionLimits limits;
  int result;
  const char* error;  // a part of the error text
};

class UnpackLimits : public testing::TestWithParam<LimitCase> {};

// Any failure must leave the target with nothing in it.
TEST_P(UnpackLimits, StopTheUnpackingAndLeaveNothing) {
  const LimitCase& c = GetParam();
  TestFolder outer(L"limits");
  const fs::path archive = outer.host / "a.rar";
  ASSERT_TRUE(WriteArchive(archive, c.entries));
  const Unpacked unpacked = Unpack(archive, outer.host / "game", c.limits);
  EXPECT_EQ(unpacked.result, c.result) << unpacked.error;
  EXPECT_NE(unpacked.error.find(c.error), std::string::npos) << unpacked.error;
  if (c.result != 0) {
    EXPECT_TRUE(Listing(outer.host / "game").empty());
  }
}

Written Lying(const std::string& name, std::size_t bytes, std::int64_t recorded) {
  return {File(name, bytes), recorded};
}

// AtTheBounds shows the limits are inclusive: 3 entries of 100 meet {3, 300} exactly. The folder
// "d" counts as an entry, so "c" is the fourth. 100 + 100 + 100 passes 250 on the third file. With
// default limits the total cap is 2147483648, and a header claiming 3 << 30 = 3221225472 is
// refused before its data. 4000 bytes against a recorded 16 is bad data.
INSTANTIATE_TEST_SUITE_P(
    Rar, UnpackLimits,
    testing::Values(
        LimitCase{"AtTheBounds", {{File("a", 100)}, {File("b", 100)}, {File("c", 100)}}, {3, 300}, 0, ""},
        LimitCase{"OneEntryTooMany",
                  {{File("a", 1)}, {{"d", EntryKind::kFolder, "", "", 0}}, {File("d/b", 1)}, {File("c", 1)}},
                  {3, 1000}, unrar::ERAR_ECREATE, "more than 3 entries"},
        LimitCase{"TooManyBytes", {{File("a", 100)}, {File("b", 100)}, {File("c", 100)}}, {10, 250},
                  unrar::ERAR_ECREATE, "more than 250 bytes"},
        LimitCase{"AHeaderClaimingMoreThanTheTotal", {{File("a", 10)}, Lying("b", 10, std::int64_t{3} << 30)}, {},
                  unrar::ERAR_ECREATE, "more than 2147483648 bytes"},
        LimitCase{"DataPastItsRecordedSize", {{File("a", 10)}, Lying("b", 4000, 16)}, {},
                  unrar::ERAR_BAD_DATA, "past the size its header records"}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.label); });

// Every spelling of "data" reuses the existing "DaTa" folder. "Sub" is created as declared and
// then met as "SUB". The second "ärger" file, 5 bytes, overwrites the first, which keeps its name,
// so case folding covers non-ASCII letters too.
TEST(UnpackLetterCase, NamesDifferingInCaseMeetInOneFolderAndFile) {
  TestFolder outer(L"lettercase");
  const fs::path target = outer.host / "game";
  fs::create_directories(target / "DaTa");  // left by an earlier install
  const fs::path archive = outer.host / "a.rar";
  ASSERT_TRUE(store_rar::WriteArchive(archive, {File("data/a.bin", 1), File("DATA/b.bin", 2),
                                                {"Data/Sub", EntryKind::kFolder, "", "", 0},
                                                File("data/SUB/c.bin", 3), File("Ärger.txt", 4),
                                                File("ärger.TXT", 5)}));
  const Unpacked unpacked = Unpack(archive, target, {});
  ASSERT_EQ(unpacked.result, 0) << unpacked.error;
  EXPECT_EQ(Listing(target), (std::map<std::string, std::string>{{"DaTa", "dir"},
                                                                 {"DaTa/a.bin", "1"},
                                                                 {"DaTa/b.bin", "2"},
                                                                 {"DaTa/Sub", "dir"},
                                                                 {"DaTa/Sub/c.bin", "3"},
                                                                 {"Ärger.txt", "5"}}));
}

}  // namespace
