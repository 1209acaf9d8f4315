// Archives of more than 65,535 entries: written with zip64 end records that other tools
// read, and read whole.
#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/zip_archive.h"
#include "platform/win/paths.h"
#include "tests/support/program_run.h"

namespace {
namespace fs = std::filesystem;

constexpr int kFiles = 65536;  // one more than a classic end record can count

std::string Numbered(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "f%05d", i);
  return name;
}

class ManyEntries : public testing::Test {
 protected:
  // C:\\many is a folder in memory (/dev/shm) where there is one: tens of thousands of names
  // cost no disk writes there.
  void SetUp() override {
    base_ = *win::ToHostPath(L"C:\\many");
    fs::remove_all(base_);
    fs::create_directories(base_.parent_path());
    std::string pattern = "/dev/shm/parvolo-many-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) {
      memory_ = pattern;
      fs::create_directory_symlink(memory_, base_);
    } else {
      fs::create_directories(base_);
    }
  }
  void TearDown() override {
    fs::remove_all(base_);
    if (!memory_.empty()) fs::remove_all(memory_);
  }

  // Runs a program; its exit code, with its output kept for the failure message.
  int Run(const std::string& program, const std::vector<std::string>& arguments) {
    test_support::StartedProgram run(program, arguments, base_, base_ / "run");
    const int code = run.Wait(std::chrono::minutes(2)).value_or(-1);
    output_ = run.Output() + run.Errors();
    return code;
  }

  void MakeFolderOfEmptyFiles(const fs::path& folder, int count) {
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) std::ofstream(folder / Numbered(i));
  }

  fs::path base_;
  fs::path memory_;
  std::string output_;
};

TEST_F(ManyEntries, PackedFolderCarriesZip64EndRecords) {
  MakeFolderOfEmptyFiles(base_ / "big", kFiles - 1);  // with the folder's own entry: kFiles
  ASSERT_TRUE(foundation::ZipFolder(L"C:\\many\\big", L"C:\\many\\big.zip"));

  EXPECT_EQ(Run("/usr/bin/unzip", {"-tqq", "big.zip"}), 0) << output_;
  EXPECT_EQ(Run("/usr/bin/python3",
                {"-c",
                 "import sys, zipfile\n"
                 "z = zipfile.ZipFile('big.zip')\n"
                 "assert z.testzip() is None\n"
                 "data = open('big.zip', 'rb').read()\n"
                 "assert data.find(b'PK\\x06\\x06') > 0, 'no zip64 end record'\n"
                 "sys.exit(0 if len(z.namelist()) == " + std::to_string(kFiles) + " else 3)\n"}),
            0)
      << output_;

}

// minizip's writer leaves a classic end record saturated at 0xFFFF for more entries (as
// this program's backups were written before): every entry of the directory comes back.
TEST_F(ManyEntries, SaturatedEndRecordStillUnpacksEveryEntry) {
  zipFile zip = zipOpen64((base_ / "saturated.zip").c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  for (int i = 0; i < kFiles; ++i) {
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip64(zip, ("d/" + Numbered(i) + "/").c_str(), &info, nullptr, 0,
                                    nullptr, 0, nullptr, 0, 0, 0),
              ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);

  ASSERT_TRUE(foundation::UnzipToFolder(L"C:\\many\\saturated.zip", L"C:\\many\\out"));
  size_t folders = 0;
  for (const auto& entry : fs::directory_iterator(base_ / "out" / "d")) folders += entry.is_directory() ? 1 : 0;
  EXPECT_EQ(folders, static_cast<size_t>(kFiles));
}

}  // namespace
