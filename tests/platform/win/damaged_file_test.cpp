#include "platform/win/damaged_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/log_capture.h"

namespace {
namespace fs = std::filesystem;

class DamagedFileTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(std::getenv("PARVOLO_ROOT")) / "damaged";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path folder_;
};

// Each set aside keeps the bytes under a new, later-sorting name with its journals; only the
// newest copies stay, each with its own journals; the log names the copy once.
TEST_F(DamagedFileTest, KeepsTheNewestCopiesWithTheirJournals) {
  const fs::path file = folder_ / "store.db";
  std::vector<fs::path> asides;
  for (int round = 0; round < 5; ++round) {
    Write(file, "bytes " + std::to_string(round));
    Write(file.string() + "-wal", "wal " + std::to_string(round));
    test_support::LogCapture log;
    const auto aside = win::SetAsideDamagedFile(
        {.path = file, .what = "store", .reason = "bad header", .consequence = "a new one is made", .companions = {"-wal"}});
    ASSERT_TRUE(aside);
    EXPECT_EQ(aside->parent_path(), folder_);
    EXPECT_EQ(aside->filename().string().rfind("store.db.damaged-", 0), 0u) << *aside;
    EXPECT_EQ(Read(*aside), "bytes " + std::to_string(round));
    EXPECT_EQ(Read(aside->string() + "-wal"), "wal " + std::to_string(round));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(file.string() + "-wal"));
    EXPECT_EQ(log.LinesWith("store " + file.string() + " is damaged (bad header): moved aside as " + aside->string()).size(), 1u)
        << log.Text();
    if (!asides.empty()) {
      EXPECT_GT(aside->string(), asides.back().string()) << "later copies sort later";
    }
    asides.push_back(*aside);
  }
  std::vector<std::string> expected;
  for (std::size_t i = asides.size() - win::kKeptDamagedCopies; i < asides.size(); ++i) {
    expected.push_back(asides[i].filename().string());
    expected.push_back(asides[i].filename().string() + "-wal");
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(), expected);
}

// A file that cannot be moved is left where it is, and said so.
TEST_F(DamagedFileTest, AFileThatCannotBeMovedStaysAndIsLogged) {
  const fs::path file = folder_ / "missing.ini";
  test_support::LogCapture log;
  EXPECT_FALSE(win::SetAsideDamagedFile({.path = file, .what = "settings file", .reason = "no section"}));
  EXPECT_EQ(log.LinesWith("settings file " + file.string() + " is damaged (no section) and cannot be moved aside").size(), 1u)
      << log.Text();
  EXPECT_TRUE(Names().empty());
}

}  // namespace
