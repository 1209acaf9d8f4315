// The confined unpacking keeps the folders of the last path open between entries: what an
// earlier entry of the same archive made (a link, a folder) must still never be written
// through, and every entry must land where its name says, however the paths alternate.
#include "platform/unrar/confined_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/unrar/unrar.h"
#include "platform/win/code_page.h"
#include "platform/win/paths.h"
#include "tests/support/script_files.h"
#include "tools/store-rar/store_rar.h"

namespace open_folders_test {
namespace fs = std::filesystem;
using store_rar::EntryKind;
using test_support::ReadFile;
using test_support::TestFolder;

// The unrar API takes narrow names, so the host path is converted to Windows form and encoded in
// the current ANSI code page.
std::string Ansi(const fs::path& path) {
  return win::EncodeCodePage(win::GetACP(), win::ToWindowsPath(path));
}

// Unpacks every entry in turn, going on after a refused one (nothing is taken back), and
// returns each entry's result.
std::vector<int> UnpackEach(const fs::path& archive_path, const fs::path& target) {
  // An archive that fails to open yields a single result, its open code. Otherwise reading stops
  // at the first header read that fails, normally the end of the archive. The trailing backslash
  // marks the destination as a folder.
  std::vector<int> results;
  unrar::OpenArchiveData data;
  data.archive_name = Ansi(archive_path);
  data.open_mode = unrar::RAR_OM_EXTRACT;
  unrar::Archive* archive = unrar::RAROpenArchiveEx(data);
  if (archive == nullptr) return {data.open_result};
  unrar::HeaderData header;
  while (unrar::RARReadHeader(archive, &header) == unrar::ERAR_SUCCESS)
    results.push_back(unrar::RARProcessFile(archive, unrar::RAR_EXTRACT, Ansi(target) + "\\", ""));
  // Closing the archive is also what closes the folders kept open, as the descriptor checks below
  // verify.
  unrar::RARCloseArchive(archive);
  return results;
}

// Every name below `folder` ("a/b"), links as "-> target", folders as "dir", files by content.
std::map<std::string, std::string> Listing(const fs::path& folder) {
  std::map<std::string, std::string> files;
  std::error_code error;
  // An error ends the walk quietly, so a missing folder lists as empty. Links are tested before
  // folders because is_directory follows a link, and a link to a folder would otherwise show as
  // "dir".
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().lexically_relative(folder).generic_string();
    if (it->is_symlink())
      files[name] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_directory())
      files[name] = "dir";
    else
      files[name] = ReadFile(it->path());
  }
  return files;
}

// Counts this process's open descriptors. The iterator's own descriptor is counted each time, so
// equal counts before and after mean no folder was left open.
std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// Entry two opens "a", entry three makes link "l" to it, and the entry written through "l" is
// refused. The entry after it still goes into the real "a".
TEST(ConfinedOpenFolders, NothingIsWrittenThroughALinkAnEarlierEntryMade) {
  TestFolder outer(L"earlier-link");
  const fs::path archive = outer.host / "a.rar";
  // "l" leads to "a" (inside, allowed); an entry through "l" must not be written into "a",
  // though "a" was entered by the entry just before.
  ASSERT_TRUE(store_rar::WriteArchive(archive, {{"a/one.txt", EntryKind::kFile, "1", "", 0},
                                                {"l", EntryKind::kSymlink, "", "a", 0},
                                                {"l/two.txt", EntryKind::kFile, "2", "", 0},
                                                {"a/three.txt", EntryKind::kFile, "3", "", 0}}));
  const std::vector<int> results = UnpackEach(archive, outer.host / "game");
  EXPECT_EQ(results, (std::vector<int>{0, 0, unrar::ERAR_ECREATE, 0}));
  EXPECT_EQ(Listing(outer.host / "game"),
            (std::map<std::string, std::string>{
                {"a", "dir"}, {"a/one.txt", "1"}, {"a/three.txt", "3"}, {"l", "-> a"}}));
}

// "d" already exists as a folder, so the link named "d" is refused. The next entry under "d" still
// lands in the real folder, not in "elsewhere".
TEST(ConfinedOpenFolders, ALinkNamedLikeAFolderAlreadyEnteredIsRefused) {
  TestFolder outer(L"named-like");
  const fs::path archive = outer.host / "a.rar";
  ASSERT_TRUE(store_rar::WriteArchive(archive, {{"d/one.txt", EntryKind::kFile, "1", "", 0},
                                                {"elsewhere/keep.txt", EntryKind::kFile, "k", "", 0},
                                                {"d", EntryKind::kSymlink, "", "elsewhere", 0},
                                                {"d/two.txt", EntryKind::kFile, "2", "", 0}}));
  const std::vector<int> results = UnpackEach(archive, outer.host / "game");
  EXPECT_EQ(results, (std::vector<int>{0, 0, unrar::ERAR_ECREATE, 0}));
  EXPECT_EQ(Listing(outer.host / "game"),
            (std::map<std::string, std::string>{{"d", "dir"},
                                                {"d/one.txt", "1"},
                                                {"d/two.txt", "2"},
                                                {"elsewhere", "dir"},
                                                {"elsewhere/keep.txt", "k"}}));
}

// A file named "f" cannot become a folder for "f/x.txt". The link "up" to "." is made, but every
// entry under it is refused, so nothing reaches "outside".
TEST(ConfinedOpenFolders, AFolderNamedLikeAnEarlierFileOrLinkIsRefused) {
  TestFolder outer(L"file-then-folder");
  fs::create_directories(outer.host / "outside");
  const fs::path archive = outer.host / "a.rar";
  ASSERT_TRUE(store_rar::WriteArchive(archive, {{"f", EntryKind::kFile, "f", "", 0},
                                                {"f/x.txt", EntryKind::kFile, "x", "", 0},
                                                {"up", EntryKind::kSymlink, "", ".", 0},
                                                {"up/y.txt", EntryKind::kFile, "y", "", 0},
                                                {"up/up/z.txt", EntryKind::kFile, "z", "", 0}}));
  const std::vector<int> results = UnpackEach(archive, outer.host / "game");
  EXPECT_EQ(results, (std::vector<int>{0, unrar::ERAR_ECREATE, 0, unrar::ERAR_ECREATE,
                                       unrar::ERAR_ECREATE}));
  EXPECT_EQ(Listing(outer.host / "game"),
            (std::map<std::string, std::string>{{"f", "f"}, {"up", "-> ."}}));
  EXPECT_TRUE(fs::is_empty(outer.host / "outside"));
}

TEST(ConfinedOpenFolders, EntriesLandWhereTheirNamesSayWhateverTheOrder) {
  TestFolder outer(L"order");
  const fs::path archive = outer.host / "a.rar";
  // Deeper than the folders kept open, back up, across and down again.
  std::string deep;
  // Seventy levels, deeper than the folders kept open. The order walks out of x into y, back into
  // x, down into the deep chain, back to a prefix of it, past its end, to the root, and finally
  // re-declares x/sub before writing into it.
  for (int i = 0; i < 70; ++i) deep += "d" + std::to_string(i) + "/";
  ASSERT_TRUE(store_rar::WriteArchive(
      archive, {{"x/1.txt", EntryKind::kFile, "x1", "", 0},
                {"y/1.txt", EntryKind::kFile, "y1", "", 0},
                {"x/2.txt", EntryKind::kFile, "x2", "", 0},
                {"x/sub/3.txt", EntryKind::kFile, "x3", "", 0},
                {deep + "a.txt", EntryKind::kFile, "deep a", "", 0},
                {deep + "b.txt", EntryKind::kFile, "deep b", "", 0},
                {"d0/d1/c.txt", EntryKind::kFile, "c", "", 0},
                {deep + "d70/e.txt", EntryKind::kFile, "deep e", "", 0},
                {"4.txt", EntryKind::kFile, "4", "", 0},
                {"x/sub", EntryKind::kFolder, "", "", 0},
                {"x/sub/5.txt", EntryKind::kFile, "x5", "", 0}}));
  // Taken before unpacking so the count after closing can be compared against it.
  const std::size_t descriptors = OpenDescriptors();
  const std::vector<int> results = UnpackEach(archive, outer.host / "game");
  EXPECT_EQ(OpenDescriptors(), descriptors) << "every folder kept open is closed with the archive";
  // All eleven entries succeed; re-declaring the existing x/sub folder keeps 3.txt in place.
  EXPECT_EQ(results, std::vector<int>(11, 0));
  const fs::path game = outer.host / "game";
  const std::map<std::string, std::string> expected = {
      {"x/1.txt", "x1"},  {"y/1.txt", "y1"},     {"x/2.txt", "x2"},
      {"x/sub/3.txt", "x3"}, {deep + "a.txt", "deep a"}, {deep + "b.txt", "deep b"},
      {"d0/d1/c.txt", "c"},  {deep + "d70/e.txt", "deep e"}, {"4.txt", "4"},
      {"x/sub/5.txt", "x5"}};
  for (const auto& [name, contents] : expected) EXPECT_EQ(ReadFile(game / name), contents) << name;
}

// A hard link holds its target's folder apart from the folders its own path walks: links
// beside their target, in another folder, to the root and below the folders kept open.
TEST(ConfinedOpenFolders, HardLinksWhereverTheirTargetsLie) {
  TestFolder outer(L"hardlinks");
  const fs::path archive = outer.host / "a.rar";
  std::string deep;
  for (int i = 0; i < 70; ++i) deep += "d" + std::to_string(i) + "/";
  // Each pair is a link name and its target: beside the target, in another folder, at the root,
  // and below the deep chain.
  const std::vector<std::pair<std::string, std::string>> links = {
      {"x/beside", "x/t.txt"},   {"y/z/other", "x/t.txt"},  {"x/from-root", "r.txt"},
      {"top", "x/t.txt"},        {deep + "link", "x/t.txt"}, {deep + "e/down", "r.txt"}};
  std::vector<store_rar::Entry> entries = {{"r.txt", EntryKind::kFile, "root", "", 0},
                                           {"x/t.txt", EntryKind::kFile, "x", "", 0},
                                           {deep + "t.txt", EntryKind::kFile, "deep", "", 0}};
  // Links come after the files so each target already exists when its link is made.
  for (const auto& [name, target] : links) entries.push_back({name, EntryKind::kHardlink, "", target, 0});
  ASSERT_TRUE(store_rar::WriteArchive(archive, entries));
  const std::size_t descriptors = OpenDescriptors();
  const std::vector<int> results = UnpackEach(archive, outer.host / "game");
  EXPECT_EQ(OpenDescriptors(), descriptors) << "every folder kept open is closed with the archive";
  EXPECT_EQ(results, std::vector<int>(entries.size(), 0));
  const fs::path game = outer.host / "game";
  for (const auto& [name, target] : links) {
    // Comparing inode numbers shows the link and its target are one file; lstat keeps a symbolic
    // link from passing as a match.
    struct stat link_stat {};
    struct stat target_stat {};
    ASSERT_EQ(::lstat((game / name).c_str(), &link_stat), 0) << name;
    ASSERT_EQ(::lstat((game / target).c_str(), &target_stat), 0) << target;
    EXPECT_EQ(link_stat.st_ino, target_stat.st_ino) << name << " -> " << target;
  }
}

TEST(ConfinedOpenFolders, EachEntryLandsInTheDestinationGivenForIt) {
  TestFolder outer(L"destinations");
  const fs::path archive = outer.host / "a.rar";
  ASSERT_TRUE(store_rar::WriteArchive(archive, {{"d/1.txt", EntryKind::kFile, "1", "", 0},
                                                {"d/2.txt", EntryKind::kFile, "2", "", 0},
                                                {"d/3.txt", EntryKind::kFile, "3", "", 0}}));
  unrar::OpenArchiveData data;
  data.archive_name = Ansi(archive);
  data.open_mode = unrar::RAR_OM_EXTRACT;
  unrar::Archive* opened = unrar::RAROpenArchiveEx(data);
  ASSERT_NE(opened, nullptr);
  unrar::HeaderData header;
  // Changing the destination per entry, and back again, must not reuse the folder kept open for a
  // different destination.
  for (const char* destination : {"first", "second", "first"}) {
    ASSERT_EQ(unrar::RARReadHeader(opened, &header), unrar::ERAR_SUCCESS);
    EXPECT_EQ(unrar::RARProcessFile(opened, unrar::RAR_EXTRACT, Ansi(outer.host / destination) + "\\", ""), 0);
  }
  unrar::RARCloseArchive(opened);
  EXPECT_EQ(Listing(outer.host / "first"),
            (std::map<std::string, std::string>{{"d", "dir"}, {"d/1.txt", "1"}, {"d/3.txt", "3"}}));
  EXPECT_EQ(Listing(outer.host / "second"),
            (std::map<std::string, std::string>{{"d", "dir"}, {"d/2.txt", "2"}}));
}

TEST(ConfinedOpenFolders, TakingBackRemovesWhatWasMadeAndStartsAfresh) {
  TestFolder outer(L"take-back");
  // The class is driven directly: CreateFile takes the path as components plus a mode and returns
  // a descriptor.
  unrar::ConfinedFolder folder(outer.host / "game");
  ASSERT_TRUE(folder.ok());
  const int fd = folder.CreateFile({"a", "b", "one.txt"}, 0644);
  ASSERT_GE(fd, 0);
  ::close(fd);
  // Removes the file and both folders it made, leaving the root empty.
  folder.RemoveCreated();
  EXPECT_TRUE(fs::is_empty(outer.host / "game"));
  // The same folders again: made anew, not taken as still open.
  const int again = folder.CreateFile({"a", "b", "two.txt"}, 0644);
  // error() explains a failure if the folders were wrongly taken as still open.
  ASSERT_GE(again, 0) << folder.error();
  ::close(again);
  EXPECT_TRUE(fs::is_regular_file(outer.host / "game" / "a" / "b" / "two.txt"));
}

}  // namespace open_folders_test
