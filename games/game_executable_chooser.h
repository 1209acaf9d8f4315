// Letting the user pick a game's executable. The dialog is a window of the main program: it
// puts its chooser here, and tests put a fake one.
#pragma once

#include <memory>
#include <string>

namespace games {

class GameExecutableChooser {
 public:
  virtual ~GameExecutableChooser() = default;
  // The open-file dialog over the foreground window, titled "选择游戏执行程序", filter
  // "exe" / "*.exe", starting in initial_folder; the chosen full path, "" when cancelled.
  virtual std::wstring Choose(const std::wstring& initial_folder) = 0;
};

// Replaces the process-wide chooser (none at first); returns the previous one.
std::shared_ptr<GameExecutableChooser> SetGameExecutableChooser(
    std::shared_ptr<GameExecutableChooser> chooser);

// The chooser started in initial_folder, or in the program folder when that is empty; ""
// when cancelled or when no chooser is set.
std::wstring ChooseGameExecutable(const std::wstring& initial_folder);

}  // namespace games
