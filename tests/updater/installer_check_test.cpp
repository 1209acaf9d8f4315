// The checks of a downloaded installer: finished, complete, and of the offered version.
#include "updater/installer_check.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/text_conversions.h"
#include "platform/httpdl/downloader.h"
#include "tests/support/scoped_root.h"
#include "tests/support/script_files.h"

namespace updater {
namespace {

namespace fs = std::filesystem;

// The fixture copies the real setup program into a cache folder under the scoped root, so every
// test checks a genuine installer whose version resource matches the version the test is built
// with.
class InstallerCheckTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = root_.path() / "drive_c" / "cache";
    fs::create_directories(folder_);
    installer_ = folder_ / "ParvoloSetup.exe";
    fs::copy_file(PARVOLO_CLIENT_SETUP, installer_);
  }
  // Describes a download that ended well: state finished, partial path set to the file name with
  // ".part" appended, and size equal to the file's real size. Each fault case changes one field of
  // this, or swaps the file or the offered version.
  FinishedDownload Finished(const fs::path& file) const {
    FinishedDownload download;
    download.state = httpdl::kStateFinished;
    download.file = file;
    // The copy is taken before appending because file is a const reference; ParvoloSetup.exe gives
    // ParvoloSetup.exe.part.
    download.partial = fs::path(file) += ".part";
    download.size = static_cast<std::int64_t>(fs::file_size(file));
    return download;
  }

  test_support::ScopedRoot root_;
  fs::path folder_;
  fs::path installer_;
  const std::wstring offered_ = foundation::Utf8ToWide(PARVOLO_CLIENT_SETUP_VERSION);
};

TEST_F(InstallerCheckTest, AFinishedInstallerOfTheOfferedVersionPasses) {
  EXPECT_EQ(CheckDownloadedInstaller(Finished(installer_), offered_), "");
}

TEST_F(InstallerCheckTest, EachFaultIsRefusedWithItsReason) {
  const fs::path text_file = folder_ / "notes.exe";
  // Gives an .exe name to plain text, so the file has no version resource to read. In the cases
  // below, size + 1 reports one byte more than is on disk, and "1.0.x" is refused as a mismatch,
  // not as an error of its own.
  test_support::WriteFile(text_file, "not a program");
  const struct {
    const char* name;
    FinishedDownload download;
    std::wstring offered;
    const char* reason;
  } cases[] = {
      {"stopped", [&] { auto d = Finished(installer_); d.state = httpdl::kStateStopped; return d; }(), offered_,
       "did not finish"},
      {"failed", [&] { auto d = Finished(installer_); d.state = httpdl::kStateError; return d; }(), offered_,
       "did not finish"},
      {"missing", [&] { auto d = Finished(installer_); d.file = folder_ / "gone.exe"; return d; }(), offered_,
       "missing"},
      {"shorter than reported", [&] { auto d = Finished(installer_); d.size += 1; return d; }(), offered_,
       "incomplete"},
      {"empty", [&] { auto d = Finished(installer_); d.size = 0; return d; }(), offered_, "empty"},
      {"no version resource", Finished(text_file), offered_, "no version resource"},
      {"another version", Finished(installer_), L"1.0.3.0", "is not the offered"},
      {"offered version unreadable", Finished(installer_), L"1.0.x", "is not the offered"},
  };
  // The reasons are matched as substrings, so the check may add detail around the key words. A
  // failure prints the case name and the full reason.
  for (const auto& c : cases) {
    const std::string reason = CheckDownloadedInstaller(c.download, c.offered);
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
  }
}

TEST_F(InstallerCheckTest, DeleteDownloadRemovesTheFileAndItsPartialFile) {
  FinishedDownload download = Finished(installer_);
  test_support::WriteFile(download.partial, "partial");
  EXPECT_TRUE(DeleteDownload(download));
  EXPECT_FALSE(fs::exists(installer_));
  EXPECT_FALSE(fs::exists(download.partial));
  // A second delete, with both files already gone, still returns true.
  EXPECT_TRUE(DeleteDownload(download));  // nothing left is no failure
}

}  // namespace
}  // namespace updater
