/*
 * Keeps one process-wide replaceable folder chooser behind a mutex and falls back to the shell's
 * folder dialog when the installed chooser is empty.
 */
#include "ui/tools/folder_chooser.h"

#include <mutex>

#include "platform/ui/shell_browse_folder.h"

namespace client_ui {
namespace {

std::mutex chooserMutex;
FolderChooser& Installed() {
  static FolderChooser chooser;
  return chooser;
}

std::optional<std::wstring> ShellFolderDialog(win::HWND owner, const std::wstring& title) {
  ui::BROWSEINFOW info;
  info.hwndOwner = owner;
  info.lpszTitle = title.c_str();
  info.ulFlags = ui::BIF_NEWDIALOGSTYLE | ui::BIF_EDITBOX | ui::BIF_DONTGOBELOWDOMAIN;
  return ui::SHBrowseForFolderW(info);
}

}  // namespace

FolderChooser SetFolderChooser(FolderChooser chooser) {
  std::lock_guard lock(chooserMutex);
  // The old chooser is moved out before the new one goes in, so the caller can put it back later.
  FolderChooser previous = std::move(Installed());
  Installed() = std::move(chooser);
  return previous;
}

std::optional<std::wstring> ChooseFolder(win::HWND owner, const std::wstring& title) {
  // A copy is taken under the lock and called outside it. A chooser can therefore block in a
  // dialog, or call SetFolderChooser itself, without deadlocking.
  FolderChooser chooser;
  {
    std::lock_guard lock(chooserMutex);
    chooser = Installed();
  }
  return chooser ? chooser(owner, title) : ShellFolderDialog(owner, title);
}

}  // namespace client_ui
