/*
 * Decides whether a chosen folder can hold the downloads, returning the first reason it cannot as
 * a message, or an empty string when it can. The checks run in order, and the first that fails
 * decides the message: the folder must not lie inside the program's folder, must take a newly
 * created file, and its drive must have at least kMinimumDownloadFreeBytes free.
 */
#include "ui/tools/download_folder_check.h"

#include <fcntl.h>
#include <glog/logging.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "foundation/file_helpers.h"
#include "foundation/program_paths.h"
#include "foundation/text_conversions.h"
#include "platform/win/paths.h"

namespace client_ui {
namespace {

std::filesystem::path Canonical(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  // When the path cannot be resolved, its lexical form is compared instead, so the
  // inside-the-program check still runs.
  return error ? path.lexically_normal() : canonical;
}

bool IsInside(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  auto i = inner.begin();
  // Compares whole components, so /opt/app/dl lies inside /opt/app, but /opt/apple does not,
  // because apple and app are different components.
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

// Creates and removes a file in the folder.
bool CanWriteInto(const std::filesystem::path& folder) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return false;
  const std::filesystem::path probe = folder / ".parvolo-write-probe";
  // O_EXCL makes the create fail if a file of that name already exists, so the probe never opens a
  // file that was there before.
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  std::filesystem::remove(probe, error);
  return true;
}

}  // namespace

std::wstring CheckDownloadFolder(const std::wstring& folder) {
  const auto host = win::ToHostPath(folder);
  const auto program = win::ToHostPath(foundation::GetProgramFolderW());
  if (host && program && IsInside(Canonical(*host), Canonical(*program))) {
    LOG(WARNING) << "Download folder refused: inside the program folder: "
                 << foundation::WideToUtf8(folder);
    return kFolderInProgramText;
  }
  if (!host || !CanWriteInto(*host)) {
    LOG(WARNING) << "Download folder refused: not writable: " << foundation::WideToUtf8(folder);
    return kFolderNotWritableText;
  }
  std::uint64_t free = 0;
  if (!foundation::GetDriveFreeBytes(folder, free) || free < kMinimumDownloadFreeBytes) {
    LOG(WARNING) << "Download folder refused: " << free << " bytes free on its drive: "
                 << foundation::WideToUtf8(folder);
    return kFolderDiskFullText;
  }
  return L"";
}

}  // namespace client_ui
