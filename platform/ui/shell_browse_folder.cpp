/*
 * Shows GTK's folder chooser as a modal dialog over a Win32-style owner and returns the choice as
 * a Windows path. SHBrowseForFolderW builds the dialog, disables the owner and runs the thread's
 * own message loop in ServeUntilAnswered. GTK's response handler stores the answer in a DialogRun
 * on the stack and posts WM_NULL to wake GetMessageW. After the loop ends, the dialog is torn
 * down, the owner is re-enabled and any WM_QUIT is posted again, and only then is the host path
 * converted and trimmed.
 */
#include "platform/ui/shell_browse_folder.h"

#include <glog/logging.h>
#include <gtk/gtk.h>

#include <filesystem>

#include "platform/ui/native_host.h"
#include "platform/win/message_queue.h"
#include "platform/win/paths.h"
#include "platform/win/window_manager.h"

namespace ui {
namespace {

// Shared by OnResponse and the loop. It lives on SHBrowseForFolderW's stack, so the handler is
// disconnected before it goes out of scope.
struct DialogRun {
  win::DWORD thread = 0;
  bool answered = false;
  int response = GTK_RESPONSE_CANCEL;
  std::string hostFolder;
};

void OnResponse(GtkDialog* dialog, gint response, gpointer data) {
  auto* run = static_cast<DialogRun*>(data);
  run->response = response;
  // The file name is read only on accept; any other response leaves hostFolder empty.
  if (response == GTK_RESPONSE_ACCEPT) {
    if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      run->hostFolder = name;
      g_free(name);
    }
  }
  run->answered = true;
  // Wakes the loop below, which waits in GetMessageW.
  win::PostThreadMessageW(run->thread, win::WM_NULL, 0, 0);
}

std::string Utf8(const wchar_t* text) {
  if (text == nullptr) return {};
  // Each wchar_t is read as a 32-bit UCS-4 code point up to the terminator; if the conversion
  // fails, the title is empty.
  gchar* utf8 = g_ucs4_to_utf8(reinterpret_cast<const gunichar*>(text), -1, nullptr, nullptr, nullptr);
  std::string result = utf8 != nullptr ? utf8 : "";
  g_free(utf8);
  return result;
}

GtkWindow* OwnerWindow(win::HWND owner) {
  GtkWidget* layer = owner != nullptr ? NativeChildLayer(owner) : nullptr;
  GtkWidget* top = layer != nullptr ? gtk_widget_get_toplevel(layer) : nullptr;
  // Null when the owner has no GTK layer, which leaves the dialog without a transient parent.
  return top != nullptr && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

// Serves the thread's messages (and through them GTK) until the dialog answers. False when
// the loop ended otherwise; `quitCode` is set when WM_QUIT ended it.
bool ServeUntilAnswered(const DialogRun& run, win::HWND owner, std::optional<win::WPARAM>& quitCode) {
  while (!run.answered) {
    // If the owner is destroyed, the dialog ends as cancelled.
    if (owner != nullptr && !win::IsWindow(owner)) return false;
    win::MSG msg{};
    const int got = win::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // The exit code is kept so the caller can post WM_QUIT again after cleanup, letting the
      // outer loop see it.
      quitCode = msg.wParam;
      return false;
    }
    if (got < 0) return false;
    if (msg.hwnd == nullptr && msg.message == win::WM_CLOSE) {
      // A close request to the thread (a termination signal): cancelled, for the loop outside.
      win::PostThreadMessageW(win::GetCurrentThreadId(), win::WM_CLOSE, msg.wParam, msg.lParam);
      return false;
    }
    win::TranslateMessage(&msg);
    win::DispatchMessageW(&msg);
  }
  return true;
}

}  // namespace

std::optional<std::wstring> SHBrowseForFolderW(const BROWSEINFOW& info) {
  if (!HasNativeHost()) {
    LOG(INFO) << "No display: the folder dialog answers as cancelled";
    return std::nullopt;
  }
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      Utf8(info.lpszTitle).c_str(), OwnerWindow(info.hwndOwner), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
      g_dgettext("gtk30", "_Cancel"), GTK_RESPONSE_CANCEL, g_dgettext("gtk30", "_Select"),
      GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
  gtk_file_chooser_set_create_folders(GTK_FILE_CHOOSER(dialog), TRUE);
  // The tree starts at the user's home folder (the list of recent files knows no folders).
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), g_get_home_dir());
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_window_set_default_size(GTK_WINDOW(dialog), 640, 440);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
  // Takes a reference of its own, so the object outlives gtk_widget_destroy until the unref below.
  g_object_ref_sink(dialog);

  DialogRun run;
  run.thread = win::GetCurrentThreadId();
  const gulong handler = g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), &run);
  // The owner is re-enabled later only if this call disabled it, so an owner that was already
  // disabled stays disabled.
  const bool ownerWasEnabled =
      info.hwndOwner != nullptr && win::IsWindow(info.hwndOwner) && win::IsWindowEnabled(info.hwndOwner);
  if (ownerWasEnabled) win::EnableWindow(info.hwndOwner, false);
  gtk_window_present(GTK_WINDOW(dialog));

  std::optional<win::WPARAM> quitCode;
  const bool answered = ServeUntilAnswered(run, info.hwndOwner, quitCode);

  // Disconnecting first means no later signal can write into run once this function returns.
  g_signal_handler_disconnect(dialog, handler);
  gtk_widget_destroy(dialog);
  g_object_unref(dialog);
  if (ownerWasEnabled && win::IsWindow(info.hwndOwner)) win::EnableWindow(info.hwndOwner, true);
  if (quitCode) win::PostQuitMessage(static_cast<int>(*quitCode));

  // A cancel, a lost owner, a quit or a failed GetMessageW all end here with nothing.
  if (!answered || run.response != GTK_RESPONSE_ACCEPT) return std::nullopt;
  if (run.hostFolder.empty()) {
    LOG(WARNING) << "The folder dialog answered without a local folder";
    return std::nullopt;
  }
  std::wstring folder = win::ToWindowsPath(std::filesystem::path(run.hostFolder));
  if (folder.empty()) {
    LOG(WARNING) << "The chosen folder lies on no drive: " << run.hostFolder;
    return std::nullopt;
  }
  const bool driveRoot = folder.size() == 3 && folder[1] == L':';
  while (!driveRoot && folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
  return folder;
}

}  // namespace ui
