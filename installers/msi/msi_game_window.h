// Tarrow's window: the installers' window over an MSI installation running on a worker.
#pragma once

#include <memory>

#include "installers/common/installer_window.h"
#include "installers/msi/install.h"

namespace installers::msi {

class UnRarGameWindow : public InstallerWindow {
 public:
  std::wstring GetErrorText() const;

 protected:
  void OnFinalMessage(win::HWND) override { delete this; }
  void InitWindow() override;
  ui::LRESULT OnInstallMessage(ui::WPARAM code, ui::LPARAM value) override;
  void StopInstall() override;

 private:

  std::shared_ptr<Install> install_;
};

// Tarrow's whole run for the given command-line arguments (element 0 the program); always 0.
int RunTarrow(std::vector<std::string> arguments);

}  // namespace installers::msi
