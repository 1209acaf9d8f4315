// Caskel's window: checks the space on the target drive, unpacks the archive on a thread of
// its own with a progress bar, then records the game, puts its shortcut on the desktop and
// tells the main window.
#pragma once

#include <cstdint>
#include <memory>
#include <thread>

#include "installers/common/installer_window.h"
#include "installers/rar/extraction_state.h"

namespace installers::rar {

class UnRarGameWindow : public InstallerWindow {
 public:
  UnRarGameWindow();
  ~UnRarGameWindow() override;

  void SetFreeGiB(std::uint64_t free_gib) { free_gib_ = free_gib; }
  bool idle() const { return idle_; }

 protected:
  void OnFinalMessage(win::HWND) override { delete this; }
  void InitWindow() override;
  ui::LRESULT OnInstallMessage(ui::WPARAM code, ui::LPARAM value) override;
  // Stops a running extraction (what it unpacked is removed) and waits for its thread.
  void StopInstall() override;

 private:
  void StartExtraction(std::uint64_t total_bytes);
  void OnExtracted();

  std::uint64_t free_gib_ = 0;
  bool idle_ = true;
  bool folder_existed_ = true;  // the game folder was there before the extraction
  std::unique_ptr<ExtractionState> state_;
  std::thread thread_;
};

// Caskel's whole run for the given command-line arguments (element 0 the program); always 0.
int RunCaskel(const std::vector<std::string>& arguments);

}  // namespace installers::rar
