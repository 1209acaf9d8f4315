// Installing a downloaded package.
#include <glog/logging.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "foundation/file_helpers.h"
#include "foundation/installer_exit_codes.h"
#include "foundation/program_paths.h"
#include "foundation/relative_path_check.h"
#include "foundation/run_process.h"
#include "foundation/setting_store.h"
#include "foundation/text_conversions.h"
#include "games/game_actions.h"
#include "games/game_launchers.h"
#include "games/install_started_mark.h"
#include "games/main_window_messages.h"
#include "games/product_info.h"
#include "games/task_keys.h"
#include "platform/win/command_line.h"
#include "platform/win/message_queue.h"

namespace games {
namespace {

struct InstallerCommand {
  std::wstring program;
  std::wstring parameters;
  bool elevate = false;
};

std::wstring BlanksToQuestionMarks(std::wstring text) {
  std::replace(text.begin(), text.end(), L' ', L'?');
  return text;
}

// The installer program and its parameters; empty when a catalogue field would leave its
// folder.
std::optional<InstallerCommand> BuildInstallerCommand(const ProductInfo& product,
                                                      const std::wstring& package,
                                                      const std::wstring& target) {
  const std::wstring id = std::to_wstring(product.id);
  switch (product.installType) {
    case kInstallRar: {
      const std::wstring real_run = foundation::JoinUnderFolder(target, product.gameRealRunExe);
      if (real_run.empty()) return std::nullopt;
      return InstallerCommand{
          foundation::GetProgramFolderW() + L"Caskel.exe",
          JoinArguments({package, target, product.gameName, id, product.icon.filePath, real_run}),
          false};
    }
    case kInstallMsi:
      // Tarrow turns the "?" back into blanks.
      return InstallerCommand{
          foundation::GetProgramFolderW() + L"Tarrow.exe",
          JoinArguments({BlanksToQuestionMarks(package), BlanksToQuestionMarks(target),
                         product.gameName, id, product.icon.filePath},
                        L"  "),
          true};
    default:
      return InstallerCommand{package, L"", false};
  }
}

}  // namespace

std::wstring JoinArguments(const std::vector<std::wstring>& arguments,
                           const std::wstring& separator) {
  std::wstring line;
  for (const std::wstring& argument : arguments) {
    if (!line.empty()) line += separator;
    line += win::QuoteArgument(argument);
  }
  return line;
}

bool ProductInfo::Install(const std::wstring& download_folder, win::HWND owner) {
  // Short checks and the start of the installer: the record lock is held throughout.
  auto lock = LockRecords();
  const std::wstring package = SetupFileIn(download_folder);
  if (package.empty() || !foundation::FileExists(package)) {
    status = kStatusNotInstalled;
    return false;
  }
  std::wstring working_folder = package;
  std::replace(working_folder.begin(), working_folder.end(), L'/', L'\\');
  working_folder = foundation::GetParentFolder(working_folder);

  const std::wstring games_folder =
      foundation::AppendPathSeparator(foundation::SettingStore::Instance().Download().downloadPath) +
      L"Games\\";
  const std::wstring product_folder = ProductFolderIn(games_folder);
  const std::optional<InstallerCommand> command =
      product_folder.empty() ? std::nullopt
                             : BuildInstallerCommand(*this, package, product_folder + L"\\");
  if (!command) {
    status = kStatusNotInstalled;
    return false;
  }
  // Set before the start: the exit callback's change comes after this one.
  status = kStatusInstalling;
  // Kept until the installer's end is seen: an install cut short is known at the next start.
  const std::string task_key = TaskKeyOf(*this);
  if (!task_key.empty() && !MarkInstallStarted(task_key))
    LOG(WARNING) << "installer of product " << id << ": its start could not be marked in "
                 << foundation::WideToUtf8(InstallMarkOf(task_key));
  int error = 0;
  if (!foundation::RunProcessAsyncWithExitCode(
          command->program, command->parameters, working_folder, command->elevate,
          [this, owner](std::optional<int> exit_code) { InstallerExitCallback(this, owner, exit_code); }, &error)) {
    // The package is there (the result stays true: it is not fetched again); the person is
    // told by the owner, once the message queue gets there.
    status = kStatusNotInstalled;
    if (!task_key.empty()) MarkInstallEnded(task_key);
    LOG(WARNING) << "installer of product " << id << " did not start: "
                 << foundation::WideToUtf8(command->program) << " (Windows error " << error << ")";
    if (owner != nullptr)
      win::PostMessageW(owner, WM_INSTALLER_NOT_STARTED, static_cast<win::WPARAM>(id),
                        static_cast<win::LPARAM>(error));
  }
  return true;
}

bool ProductInfo::OnInstallerExited(win::HWND owner, std::optional<int> exit_code) {
  // The folder is looked up on a copy; the result is written under the record lock.
  ProductInfo self;
  {
    auto lock = LockRecords();
    self = *this;
  }
  const std::wstring folder = self.InstallFolder();
  // Caskel and Tarrow end with 0 only when they installed: a folder left from before says
  // nothing then. An own setup program's exit code is not read: its folder tells.
  const bool own_installer = self.installType == kInstallRar || self.installType == kInstallMsi;
  const bool ended_well = !own_installer || (exit_code && *exit_code == foundation::kInstallerExitInstalled);
  const bool installed = ended_well && !folder.empty();
  // An installer that ended without the game installed keeps the mark: the install is still
  // not completed at the next start.
  if (const std::string task_key = TaskKeyOf(self); installed && !task_key.empty()) MarkInstallEnded(task_key);
  // The launchers are written first: the status change and the owner's message stay together.
  if (installed) PutGameLaunchers(self.id, self.gameName, self.icon.filePath);
  {
    auto lock = LockRecords();
    if (installed || !own_installer) installpath = folder;
    status = installed ? kStatusInstalled : kStatusNotInstalled;
  }
  if (!installed && exit_code && *exit_code != 0)
    LOG(ERROR) << "installer of product " << self.id << " failed with exit code " << *exit_code
               << ": the game is not installed";
  else if (!ended_well)
    LOG(ERROR) << "installer of product " << self.id << " ended with no exit code: the game is not installed";
  win::SendMessageW(owner, WM_INSTALL_FINISHED, static_cast<win::WPARAM>(self.id), installed ? 1 : 0);
  // Caskel and Tarrow tell the person of their own failures (kInstallerExitNotInstalled);
  // another code means they could not work at all (no window), and only the main window can.
  if (own_installer && !ended_well && exit_code && *exit_code != foundation::kInstallerExitNotInstalled &&
      owner != nullptr)
    win::PostMessageW(owner, WM_INSTALLER_NOT_STARTED, static_cast<win::WPARAM>(self.id),
                      static_cast<win::LPARAM>(*exit_code));
  return installed;
}

void InstallerExitCallback(ProductInfo* product, win::HWND owner, std::optional<int> exit_code) {
  product->OnInstallerExited(owner, exit_code);
}

}  // namespace games
