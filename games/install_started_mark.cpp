/*
 * Keeps a file named installing in a task's status folder. It is written before an installer runs
 * and removed when the installer ends, so its presence at the next start shows an install cut
 * short.
 */
#include "games/install_started_mark.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "games/status_folder.h"

namespace games {

std::wstring InstallMarkOf(const std::string& taskKey) { return StatusFolderOf(taskKey) + L"installing"; }

bool MarkInstallStarted(const std::string& taskKey) {
  const auto mark = HostPathOf(InstallMarkOf(taskKey));
  if (!mark) return false;
  std::error_code error;
  std::filesystem::create_directories(mark->parent_path(), error);
  std::ofstream file(*mark, std::ios::trunc);
  // True only when the file could be opened; the file is left empty.
  return static_cast<bool>(file);
}

void MarkInstallEnded(const std::string& taskKey) {
  const auto mark = HostPathOf(InstallMarkOf(taskKey));
  std::error_code error;
  if (mark) std::filesystem::remove(*mark, error);
}

bool InstallWasCutShort(const std::string& taskKey) {
  const auto mark = HostPathOf(InstallMarkOf(taskKey));
  std::error_code error;
  return mark && std::filesystem::is_regular_file(*mark, error);
}

}  // namespace games
