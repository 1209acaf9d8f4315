// Uninstalling a product: its own uninstaller, the files of a RAR package, or the MSI product.
#include <glog/logging.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "foundation/detached_thread.h"
#include "foundation/file_helpers.h"
#include "foundation/installer_record.h"
#include "foundation/program_paths.h"
#include "foundation/registry_helpers.h"
#include "foundation/relative_path_check.h"
#include "foundation/run_process.h"
#include "foundation/safe_sprintf.h"
#include "foundation/text_conversions.h"
#include "games/game_actions.h"
#include "games/game_launchers.h"
#include "games/main_window_messages.h"
#include "games/product_info.h"
#include "games/uninstall_removal.h"
#include "platform/msi/msi.h"
#include "platform/win/command_line.h"
#include "platform/win/file_system.h"
#include "platform/win/message_queue.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"

namespace games {
namespace {

std::string GameRegistryKey(int id) { return foundation::SafeSprintf("SOFTWARE\\TesselClient\\Games\\%s", id); }

// What is left of a game folder after its uninstaller, for the log: "removed" or how many
// entries it still holds (counted up to a bound).
std::string FolderOutcome(const std::wstring& folder) {
  if (folder.empty()) return "no install folder known";
  const std::string shown = foundation::WideToUtf8(folder);
  const std::optional<std::filesystem::path> host = win::ToHostPath(folder);
  std::error_code error;
  if (!host || !std::filesystem::exists(*host, error)) return "folder " + shown + " removed";
  constexpr int kCountedEntries = 1000;
  int entries = 0;
  for (std::filesystem::recursive_directory_iterator it(*host, error), end; !error && it != end && entries < kCountedEntries;
       it.increment(error))
    ++entries;
  return "folder " + shown + " still there with " + (entries >= kCountedEntries ? "at least " : "") +
         std::to_string(entries) + " entries";
}

}  // namespace

std::wstring ProductInfo::RecordedProductCode() const {
  // The package writes the "GUID" value of the game's key itself, so it could name another
  // game's product: the product code comes from what the installation recorded.
  return ::msi::InstalledProductOfGame(std::to_wstring(id));
}

UninstallOutcome ProductInfo::Uninstall(win::HWND owner) {
  // Judged when it is asked for, on a copy: a running game keeps its files.
  ProductInfo self;
  {
    auto lock = LockRecords();
    self = *this;
  }
  if (self.IsRunning()) {
    LOG(WARNING) << "uninstall refused: game " << self.id << " is running";
    return {UninstallOutcome::kRunning, L""};
  }
  auto lock = LockRecords();
  switch (installType) {
    case kInstallOwnSetup: return UninstallWithSetup(owner);
    case kInstallRar: return UninstallRarPackage();
    case kInstallMsi: return UninstallMsiPackage(owner);
    default:
      LOG(ERROR) << "uninstall failed: game " << id << ": unknown install type " << installType;
      return {UninstallOutcome::kFailed, kNoUninstallerText};
  }
}

UninstallOutcome ProductInfo::UninstallWithSetup(win::HWND owner) {
  auto lock = LockRecords();
  std::wstring command =
      foundation::GetUninstallValue(searchString, foundation::kUninstallUninstallString);
  std::wstring program;
  std::wstring parameters;
  const auto own_uninstaller = [this]() -> std::wstring {
    const std::wstring path = InstalledFile(unSetupExePath);
    return !path.empty() && foundation::FileExists(path) ? path : L"";
  };
  if (locationSearchType == 0) {
    program = command.empty() ? own_uninstaller() : command;
  } else if (locationSearchType == 1) {
    if (command.size() >= 2 && command.front() == L'"' && command.back() == L'"')
      command = command.substr(1, command.size() - 2);
    if (foundation::FileExists(command)) {
      program = command;
    } else if (command.find(L"MsiExec.exe ") != std::wstring::npos) {
      program = command.substr(0, 11);
      parameters = command.size() > 12 ? command.substr(12) : L"";
      if (program.empty()) program = own_uninstaller();
    } else {
      program = command;
    }
  } else {
    program = command;
  }
  // A failure leaves the status as it was; a started uninstaller sets it under the lock held
  // here, before its end can.
  if (program.empty()) {
    LOG(ERROR) << "uninstall failed: game " << id << ": no uninstaller found";
    return {UninstallOutcome::kFailed, kNoUninstallerText};
  }
  int error = 0;
  if (!foundation::RunProcessAsyncWithExitCode(
          program, parameters, installpath, false,
          [this, owner](std::optional<int> exit_code) { UninstallerExitCallback(this, owner, exit_code); }, &error)) {
    LOG(ERROR) << "uninstall failed: game " << id << ": the uninstaller " << foundation::WideToUtf8(program)
               << " did not start (Windows error " << error << ")";
    return {UninstallOutcome::kFailed, kUninstallerNotStartedText};
  }
  status = kStatusNotInstalled;
  return {UninstallOutcome::kStarted, L""};
}

UninstallOutcome ProductInfo::UninstallRarPackage() {
  auto lock = LockRecords();
  // What the install recorded decides what may go: read before the key goes.
  const RecordedInstall recorded = ReadRecordedInstall(id);
  const std::vector<std::wstring> others = OtherGameFolders(id);
  if (win::RegDeleteTreeA(win::HKEY_CURRENT_USER, GameRegistryKey(id).c_str()) == win::ERROR_SUCCESS) {
    foundation::DeleteInstallerRecord(id);
    // Caskel's shortcut: the Internet shortcut and the desktop entry beside it.
    for (const wchar_t* extension : {L".url", L".desktop"}) {
      const std::wstring shortcut_name = gameName + extension;
      if (foundation::IsSafeFolderName(shortcut_name))
        win::DeleteFile(foundation::GetDesktopFolder() + shortcut_name);
    }
    const RemovalPlan plan = PlanRemoval(installpath, recorded, others, GamesFolderOfDownloads());
    if (plan.kind != RemovalKind::kWholeFolder)
      LOG(WARNING) << "uninstall: game " << id << ": the folder " << foundation::WideToUtf8(recorded.folder)
                   << " stays (" << plan.reason << "); "
                   << (plan.kind == RemovalKind::kRecordedFiles ? "only the recorded files are removed"
                                                                : "nothing recorded to remove");
    if (!CarryOutRemoval(plan, recorded))
      LOG(WARNING) << "uninstall: game " << id << ": not everything could be removed";
    LOG(INFO) << "uninstall ended: game " << id << ": " << FolderOutcome(installpath);
    RemoveGameLaunchers(id);
    installpath.clear();
    status = kStatusNotInstalled;
    return {UninstallOutcome::kRemoved, L""};
  }
  LOG(ERROR) << "uninstall failed: game " << id << ": it has no installer record to remove";
  return {UninstallOutcome::kFailed, kNoInstallRecordText};
}

UninstallOutcome ProductInfo::UninstallMsiPackage(win::HWND owner) {
  auto lock = LockRecords();
  const std::wstring product_code = RecordedProductCode();
  if (product_code.empty()) {
    LOG(ERROR) << "uninstall failed: game " << id << ": no installed product is recorded for it";
    return {UninstallOutcome::kFailed, kNoInstallRecordText};
  }
  status = kStatusNotInstalled;
  // The installer layer removes what the product's installation recorded (disk work: on a
  // thread of its own).
  foundation::StartDetached("MSI product removal", [this, owner, product_code, game_id = id] {
    const unsigned result = ::msi::MsiConfigureProductW(product_code.c_str(), ::msi::INSTALLLEVEL_DEFAULT,
                                                        ::msi::INSTALLSTATE_ABSENT);
    if (result != ::msi::ERROR_SUCCESS) {
      LOG(ERROR) << "uninstall: game " << game_id << ": the product " << foundation::WideToUtf8(product_code)
                 << " could not be removed (" << result << ")";
      UninstallerExitCallback(this, owner);
      return;
    }
    std::wstring folder;
    {
      auto record_lock = LockRecords();
      folder = installpath;
      installpath.clear();
      status = kStatusNotInstalled;
    }
    LOG(INFO) << "uninstall ended: game " << game_id << ": product " << foundation::WideToUtf8(product_code) << " removed; "
              << FolderOutcome(folder);
    RemoveGameLaunchers(game_id);
    win::SendMessageW(owner, WM_UNINSTALL_FINISHED, static_cast<win::WPARAM>(game_id), 0);
  });
  return {UninstallOutcome::kStarted, L""};
}

bool ProductInfo::OnUninstallerExited(win::HWND owner, std::optional<int> exit_code) {
  // The folder is looked up on a copy; the result is written under the record lock.
  ProductInfo self;
  {
    auto lock = LockRecords();
    self = *this;
  }
  const std::wstring folder = self.InstallFolder();
  // An uninstaller that also took away the record its location is found by leaves no folder to
  // look up: the folder the game had before is judged then.
  const std::wstring known = folder.empty() ? self.installpath : folder;
  const bool removed = !known.empty() && !win::IsExistingFolder(known);
  // The outcome for the log: the uninstaller's exit and what is left of the folder it had.
  const std::string exit = exit_code ? "exit code " + std::to_string(*exit_code) : "no exit code";
  const std::string left = FolderOutcome(folder.empty() ? self.installpath : folder) +
                           (folder.empty() ? " (its location names no folder any more)" : "");
  if (exit_code && *exit_code != 0)
    LOG(ERROR) << "uninstall failed: game " << self.id << ": the uninstaller ended with " << exit << "; " << left;
  else
    LOG(INFO) << "uninstall ended: game " << self.id << ": the uninstaller ended with " << exit << "; " << left;
  // The launchers go with the folder they start the game from.
  if (removed) RemoveGameLaunchers(self.id);
  {
    auto lock = LockRecords();
    installpath = removed ? std::wstring() : known;
    status = removed ? kStatusNotInstalled : kStatusInstalled;
  }
  win::SendMessageW(owner, WM_UNINSTALL_FINISHED, static_cast<win::WPARAM>(self.id), removed ? 0 : 1);
  return !removed;
}

void UninstallerExitCallback(ProductInfo* product, win::HWND owner, std::optional<int> exit_code) {
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  product->OnUninstallerExited(owner, exit_code);
}

}  // namespace games
