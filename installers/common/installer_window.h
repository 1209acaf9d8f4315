// The installers' skinned window: class "Caskel", skin "Caskel\Caskel.xml", ten argument
// slots, the controls found by name, and the progress display both installers share.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "foundation/installer_exit_codes.h"

#include "platform/ui/progress.h"
#include "platform/ui/window_impl_base.h"

namespace installers {

inline constexpr std::size_t kArgumentSlots = 10;
// CreateWindow's style and extended style for the installer window.
inline constexpr ui::DWORD kInstallerWindowStyle = 0x96000000;  // popup, visible, clip
inline constexpr ui::DWORD kInstallerWindowExStyle = 0x80;     // tool window
// The exit code of an installer program that could not make its window: nothing installed.
inline constexpr int kExitNoWindow = foundation::kInstallerExitNoWindow;
// The exit code of one whose window ended without an install.
inline constexpr int kExitNotInstalled = foundation::kInstallerExitNotInstalled;

// Unpacks the skin archives beside the program into the cache folder, as the main program
// does at its start (a cleared cache is filled again), and reads the skins from there.
void UseUnpackedSkins();

class InstallerWindow : public ui::WindowImplBase {
 public:
  // Copies up to ten elements of the command line into the slots.
  void SetArguments(const std::vector<std::string>& arguments);
  const std::string& Argument(std::size_t slot) const;

  // Window work; call on the window's thread.
  void SetStatusText(const std::wstring& text);
  void SetBar(int value);
  void SetPercentageLabel(const std::wstring& text);

  // "closebtn" stops the installation and ends the loop; "minbtn" hides the window.
  void Notify(ui::Notification& notification) override;

  // Whether the installation ended well (on the window's thread); shared so that it outlives
  // the window.
  std::shared_ptr<const bool> InstalledFlag() const { return installed_; }

 protected:
  const wchar_t* GetWindowClassName() const override { return L"Caskel"; }
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override { return L"Caskel\\Caskel.xml"; }

  // The installation has ended well.
  void MarkInstalled() { *installed_ = true; }
  // Finds the controls and fills in the game's name and picture; the buttons "CheckGamebtn"
  // and "RunGamebtn" stay hidden.
  void InitCommonControls();
  void SetControlVisible(ui::Control* control, bool visible);

  // WM_INSTALLER_EVENT goes to OnInstallMessage; WM_CLOSE stops the installation and ends
  // the loop.
  ui::LRESULT HandleCustomMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam,
                                  bool& handled) override;
  virtual ui::LRESULT OnInstallMessage(ui::WPARAM code, ui::LPARAM value) = 0;
  // Stops a running installation (what it wrote is taken back) and waits for it.
  virtual void StopInstall() = 0;

  std::array<std::string, kArgumentSlots> slots_;
  ui::Progress* progress_ = nullptr;    // "UnRarProgress"
  ui::Control* percentage_ = nullptr;   // "UNRarPercentage"
  ui::Control* picture_ = nullptr;      // "GamePicture"
  ui::Control* close_button_ = nullptr;  // "closebtn"
  ui::Control* min_button_ = nullptr;   // "minbtn"
  ui::Control* check_button_ = nullptr;  // "CheckGamebtn"
  ui::Control* run_button_ = nullptr;   // "RunGamebtn"
  ui::Control* status_ = nullptr;       // "UnRarShowText"
  ui::Control* game_name_ = nullptr;    // "GameName"

 private:
  std::shared_ptr<bool> installed_ = std::make_shared<bool>(false);
};

// Runs the window's thread until WM_QUIT: the window is shown modally, then the loop goes on
// until the quit message; a window still there afterwards is destroyed. The program's exit
// code: kExitNotInstalled unless the installation ended well.
int RunInstallerWindow(InstallerWindow* window);

}  // namespace installers
