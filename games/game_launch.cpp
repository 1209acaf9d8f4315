// Starting a game, locating its executable and opening its settings program.
#include <glog/logging.h>

#include <cstdint>
#include <string>

#include "foundation/file_helpers.h"
#include "foundation/program_paths.h"
#include "foundation/registry_helpers.h"
#include "foundation/relative_path_check.h"
#include "foundation/run_process.h"
#include "foundation/system_helpers.h"
#include "foundation/text_conversions.h"
#include "games/game_actions.h"
#include "games/game_executable_chooser.h"
#include "games/main_window_messages.h"
#include "games/product_info.h"
#include "platform/win/message_queue.h"
#include "platform/win/process.h"
#include "foundation/common_msgbox.h"

namespace games {
namespace {

constexpr char kCompatibilityLayersKey[] =
    "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";

win::WPARAM GameIdParam(int id) { return static_cast<win::WPARAM>(id); }

}  // namespace

void GameInfo::Launch(win::HWND owner, bool silent) {
  // The record's fields are read from a copy and written back under the record lock: the
  // boxes below and the start run without it.
  GameInfo self;
  {
    auto lock = LockRecords();
    self = *this;
  }
  self.installpath = self.InstallFolder();
  // Only this user's copy of the game, run from its own folder, counts as the game running.
  const std::wstring launcherName = foundation::FileNameOfPath(self.gameLauncherEXE, true);
  if (const std::uint32_t process = foundation::FindOwnProcess(launcherName, self.installpath); process != 0) {
    LOG(INFO) << "game " << self.id << " not started: it is already running (process " << process << ", "
              << foundation::WideToUtf8(self.gameLauncherEXE) << ")";
    if (!silent) client_ui::ShowErrorBox(kGameAlreadyRunningText, owner);
    return;
  }
  if (self.id == kFirstGameId && !foundation::Is64BitWindows())
    client_ui::ShowConfirmBox(L"当前系统为32位|建议使用64位系统以获得更好的游戏体验", owner);

  {
    auto lock = LockRecords();
    installpath = self.installpath;
  }
  // A launcher name that would leave the install folder is never started.
  if (!foundation::IsSafeRelativePath(self.gameLauncherEXE)) return;
  const std::wstring executable = self.InstalledFile(self.gameLauncherEXE);  // "" without a folder
  if (executable.empty() || !foundation::FileExists(executable)) {
    int answer = client_ui::kMessageBoxCancel;
    if (!silent)
      answer = client_ui::ShowChoiceBox(L"无法定位游戏运行程序", L"手动定位", L"重新下载", owner);
    if (answer == client_ui::kMessageBoxOk) {
      LocateExecutable();
    } else if (answer == client_ui::kMessageBoxCancel) {
      {
        auto lock = LockRecords();
        status = kStatusNotInstalled;
      }
      win::SendMessageW(owner, WM_ADD_TO_DOWNLOAD_CENTRE, GameIdParam(self.id), 0);
    }
    return;
  }

  if (!self.compatibilityModeReg.empty())
    foundation::WriteRegStringIfChanged(kCompatibilityLayersKey, foundation::WideToAnsi(executable),
                                        self.compatibilityModeReg);
  // Set before the start: the exit callback's change comes after this one.
  int previous = 0;
  {
    auto lock = LockRecords();
    previous = status;
    status = kStatusRunning;
  }
  if (!foundation::RunProcessAsync(executable, self.runParam, self.installpath, false,
                                   [this, owner] { GameExitCallback(this, owner); })) {
    auto lock = LockRecords();
    status = previous;
    return;
  }
  win::SendMessageW(owner, WM_GAME_STARTED, GameIdParam(self.id), 0);
}

void GameExitCallback(GameInfo* game, win::HWND owner) {
  int id = 0;
  {
    auto lock = LockRecords();
    game->status = kStatusInstalled;
    id = game->id;
  }
  win::SendMessageW(owner, WM_GAME_EXITED, GameIdParam(id), 0);
}

void SendGamePageRequest(win::HWND window, const char* address) {
  if (address == nullptr || *address == '\0') return;
  std::string page(address);
  win::SendMessageW(window, WM_OPEN_GAME_PAGE, reinterpret_cast<win::WPARAM>(&page), 0);
}

bool GameInfo::LocateExecutable() {
  std::wstring folder;
  {
    auto lock = LockRecords();
    folder = installpath;
  }
  // The chooser is modal: it runs without the record lock.
  const std::wstring chosen = ChooseGameExecutable(folder);
  const std::size_t last = chosen.find_last_of(L'\\');
  if (chosen.empty() || last == std::wstring::npos || last + 1 == chosen.size()) return false;
  auto lock = LockRecords();
  installpath = chosen.substr(0, last + 1);
  gameLauncherEXE = chosen.substr(last + 1);
  status = kStatusInstalled;
  return true;
}

bool GameInfo::RunConfigTool() {
  std::wstring tool;
  {
    auto lock = LockRecords();
    tool = InstalledFile(configExePath);
  }
  if (tool.empty() || !foundation::FileExists(tool)) return false;
  return win::ShellExecute(L"open", tool, L"", foundation::GetParentFolder(tool),
                           win::SW_SHOWNORMAL) > 32;
}

}  // namespace games
