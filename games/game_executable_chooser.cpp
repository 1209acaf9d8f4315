/*
 * Holds one process-wide chooser behind a mutex and runs it for callers, starting in the program
 * folder when no folder is given.
 */
#include "games/game_executable_chooser.h"

#include <mutex>
#include <utility>

#include "foundation/program_paths.h"

namespace games {
namespace {

std::mutex chooser_lock;
std::shared_ptr<GameExecutableChooser>& CurrentChooser() {
  static std::shared_ptr<GameExecutableChooser> chooser;
  return chooser;
}

}  // namespace

std::shared_ptr<GameExecutableChooser> SetGameExecutableChooser(
    std::shared_ptr<GameExecutableChooser> chooser) {
  std::lock_guard lock(chooser_lock);
  return std::exchange(CurrentChooser(), std::move(chooser));
}

std::wstring ChooseGameExecutable(const std::wstring& initial_folder) {
  // The chooser is copied out under the lock and run without it, so one replaced during the modal
  // dialog stays alive until Choose returns.
  std::shared_ptr<GameExecutableChooser> chooser;
  {
    std::lock_guard lock(chooser_lock);
    chooser = CurrentChooser();
  }
  if (!chooser) return L"";
  return chooser->Choose(initial_folder.empty() ? foundation::GetProgramFolderW() : initial_folder);
}

}  // namespace games
