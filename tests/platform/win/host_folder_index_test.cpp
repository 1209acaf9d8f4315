/*
 * Tests the folder index that finds existing host entries for Windows-style names while ignoring
 * letter case. Its answers are compared with ToHostPath's for the same names. SetUp makes a folder
 * holding two files whose names differ only in case, a non-ASCII subfolder, a plain file and a
 * Cyrillic name, and TearDown removes it all.
 */
#include "platform/win/host_folder_index.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/win/paths.h"

namespace {
namespace fs = std::filesystem;

class HostFolderIndexTest : public testing::Test {
 protected:
  void SetUp() override {
    base_ = *win::ToHostPath(L"C:\\index");
    fs::remove_all(base_);
    fs::create_directories(base_ / "Spiele" / "Äpfel");
    // Save.txt and save.TXT differ only in case, so a name matching both shows which one wins.
    for (const char* name : {"Save.txt", "save.TXT", "exact.txt", "Сохранение"})
      std::ofstream(base_ / "Spiele" / name);
  }
  void TearDown() override { fs::remove_all(base_); }
  fs::path base_;
};

// Names resolve as the path layer resolves them, and agree with it.
TEST_F(HostFolderIndexTest, ChildrenResolveAsThePathLayerDoes) {
  win::HostFolderIndex index(base_);
  const fs::path folder = base_ / "Spiele";
  const struct {
    const wchar_t* name;
    const char* host_name;
  } cases[] = {
      {L"exact.txt", "exact.txt"},   {L"EXACT.TXT", "exact.txt"}, {L"SAVE.txt", "Save.txt"},
      {L"save.TXT", "save.TXT"},     {L"äPFEL", "Äpfel"},         {L"сохранение", "Сохранение"},
      {L"missing", "missing"},
  };
  for (const auto& c : cases) {
    // EXACT.TXT maps to exact.txt, SAVE.txt to Save.txt and save.TXT to itself, and case folding
    // extends to non-ASCII letters. A name matching nothing keeps its own spelling.
    EXPECT_EQ(index.Child(folder, c.name), folder / c.host_name);
    EXPECT_EQ(index.Child(folder, c.name), *win::ToHostPath(std::wstring(L"C:\\index\\Spiele\\") + c.name));
  }
}

TEST_F(HostFolderIndexTest, CreateFoldersReusesFoldersInAnotherLetterCase) {
  win::HostFolderIndex index(base_);
  // Existing folders are reused under their stored spelling; the missing ones are created with the
  // spelling given.
  EXPECT_EQ(index.CreateFolders({L"SPIELE", L"äpfel", L"Neu", L"tief"}),
            base_ / "Spiele" / "Äpfel" / "Neu" / "tief");
  EXPECT_TRUE(fs::is_directory(base_ / "Spiele" / "Äpfel" / "Neu" / "tief"));
  // A second call finds every level already there and creates nothing.
  EXPECT_EQ(index.CreateFolders({L"spiele", L"ÄPFEL", L"NEU"}), base_ / "Spiele" / "Äpfel" / "Neu");
  // A file in the way.
  EXPECT_EQ(index.CreateFolders({L"Spiele", L"exact.txt", L"below"}), fs::path());
}

}  // namespace
