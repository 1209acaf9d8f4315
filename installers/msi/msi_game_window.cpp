/*
 * Runs Tarrow: RunTarrow checks and rewrites the command-line arguments, creates the window and
 * runs its loop. InitWindow starts an Install with the package, the quoted folder and the game id
 * from the slots. The worker's events come back through OnInstallMessage. Done and failure both
 * join the worker and post a quit; done also marks the install and notifies the main window.
 */
#include "installers/msi/msi_game_window.h"

#include <glog/logging.h>

#include "foundation/app_folders.h"
#include "foundation/text_conversions.h"
#include "installers/common/finish_notice.h"
#include "installers/common/installer_messages.h"
#include "platform/ui/notification.h"
#include "platform/ui/native_host.h"
#include "platform/ui/paint_manager.h"
#include "platform/win/message_queue.h"
#include "foundation/common_msgbox.h"

namespace installers::msi {

std::wstring UnRarGameWindow::GetErrorText() const { return install_ ? install_->error_text() : L""; }

void UnRarGameWindow::StopInstall() {
  if (install_) install_->CancelAndWait();
}

void UnRarGameWindow::InitWindow() {
  InitCommonControls();
  // The close button stays disabled while the install runs.
  if (close_button_ != nullptr) close_button_->SetEnabled(false);
  // Slot 1 is the package, slot 2 the quoted target folder and slot 4 the game id, all converted
  // from ANSI.
  install_ = std::make_shared<Install>(foundation::AnsiToWide(slots_[1]), foundation::AnsiToWide(slots_[2]),
                                       foundation::AnsiToWide(slots_[4]), GetHWND());
  install_->Start();
}

ui::LRESULT UnRarGameWindow::OnInstallMessage(ui::WPARAM code, ui::LPARAM value) {
  switch (code) {
    case INSTALLER_EVENT_FAILED: {
      // The worker is joined before its error text is read and shown.
      StopInstall();
      const std::wstring text = GetErrorText();
      client_ui::ShowErrorBox(text, GetHWND());
      win::PostQuitMessage(0);
      break;
    }
    case INSTALLER_EVENT_DONE:
      StopInstall();
      MarkInstalled();
      ShowWindow(true, true);
      // The notice carries slot 4, which is read as a number. A missing main window is only
      // logged.
      if (!PostInstallerDone(slots_[4]))
        LOG(INFO) << "Tarrow: no main window to tell that game " << slots_[4] << " is installed";
      win::PostQuitMessage(0);
      break;
    case INSTALLER_EVENT_STATUS_TEXT: {
      // The unique_ptr takes over the string that the worker allocated, so it is freed even when
      // it is null or the text is not shown.
      std::unique_ptr<std::wstring> text(reinterpret_cast<std::wstring*>(value));
      if (text) SetStatusText(*text);
      break;
    }
    case INSTALLER_EVENT_BAR:
      SetBar(static_cast<int>(value));
      break;
    case INSTALLER_EVENT_PERCENT:
      SetBar(static_cast<int>(value));
      SetPercentageLabel(std::to_wstring(static_cast<int>(value)) + L"%");
      break;
    default:
      break;
  }
  // Every event code returns 1, including unknown ones.
  return 1;
}

int RunTarrow(std::vector<std::string> arguments) {
  if (arguments.size() < 6) {
    LOG(ERROR) << "Tarrow: expects five arguments (package, game folder, name, game id, picture), got "
               << (arguments.empty() ? 0 : arguments.size() - 1);
    return 0;
  }
  arguments[1] = QuestionMarksToBlanks(arguments[1]);
  // "C:\\My?Games" becomes "\"C:\\My Games\"", which MakeGamePathProperty then appends to
  // "GAMEPATH=".
  arguments[2] = "\"" + QuestionMarksToBlanks(arguments[2]) + "\"";
  if (!ui::HasNativeHost()) {
    // Without a display the error box is answered in the log.
    ui::SetModalHook([](ui::WindowBase& window) {
      // The hook ignores every modal window except the common message box.
      auto* box = dynamic_cast<client_ui::CCommonMsgbox*>(&window);
      if (box == nullptr) return;
      const ui::Control* text = box->GetPaintManager().FindControl(L"messageLabel");
      LOG(ERROR) << "Tarrow: message box: " << (text != nullptr ? foundation::WideToUtf8(text->GetText()) : "");
      // The box's label text is logged, and the box is closed by posting WM_CLOSE to it.
      win::PostMessageW(window.GetHWND(), win::WM_CLOSE, 0, 0);
    });
  }
  UseUnpackedSkins();
  auto* window = new UnRarGameWindow();
  window->SetArguments(arguments);
  if (window->Create(nullptr, L"", kInstallerWindowStyle, kInstallerWindowExStyle) == nullptr) {
    LOG(ERROR) << "Tarrow: cannot create its window, nothing installed (is the skin Caskel\\Caskel.xml under "
               << foundation::WideToUtf8(ui::PaintManager::GetResourcePath()) << "?)";
    // The window failed to create, so it is deleted here.
    delete window;
    return kExitNoWindow;
  }
  return RunInstallerWindow(window);
}

}  // namespace installers::msi
