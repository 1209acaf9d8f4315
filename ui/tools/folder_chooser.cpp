#include "ui/tools/folder_chooser.h"

#include <glog/logging.h>

#include <mutex>

#include "platform/ui/native_host.h"

namespace client_ui {
namespace {

std::mutex chooserMutex;
FolderChooser& Installed() {
  static FolderChooser chooser;
  return chooser;
}

std::optional<std::wstring> DefaultChooser(win::HWND, const std::wstring&) {
  if (!ui::HasNativeHost()) {
    LOG(INFO) << "No display: the folder dialog answers as cancelled";
    return std::nullopt;
  }
  LOG(WARNING) << "The on-screen folder dialog is not available; the choice is cancelled";
  return std::nullopt;
}

}  // namespace

FolderChooser SetFolderChooser(FolderChooser chooser) {
  std::lock_guard lock(chooserMutex);
  FolderChooser previous = std::move(Installed());
  Installed() = std::move(chooser);
  return previous;
}

std::optional<std::wstring> ChooseFolder(win::HWND owner, const std::wstring& title) {
  FolderChooser chooser;
  {
    std::lock_guard lock(chooserMutex);
    chooser = Installed();
  }
  return chooser ? chooser(owner, title) : DefaultChooser(owner, title);
}

}  // namespace client_ui
