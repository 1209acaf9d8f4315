#include "ui/main_window_dialogs.h"

#include <glog/logging.h>

namespace client_ui {
namespace {

void NotThere(const char* window) { LOG(WARNING) << window << ": this window is not available in this build"; }

}  // namespace

LoginWindowResult OpenLoginWindow(win::HWND, bool, const LoginCallback&) {
  NotThere("login window");
  return {};
}

RegisterWindowResult OpenRegisterWindow(win::HWND) {
  NotThere("register window");
  return {};
}

void OpenNicknameWindow(win::HWND, const UserRecord&, std::string*) { NotThere("nickname window"); }

void OpenMessageCentre(win::HWND, const std::string&) { NotThere("message centre"); }

bool OpenSettingsWindow(win::HWND) {
  NotThere("settings window");
  return false;
}

void OpenFeedbackWindow(win::HWND) { NotThere("feedback window"); }

void OpenCloudSaveWindow(win::HWND, const games::GameInfo&, const std::string&, const std::string&) {
  NotThere("cloud-save window");
}

std::vector<int> OpenPrerequisitesWindow(win::HWND, int) {
  NotThere("prerequisites window");
  return {};
}

void ShowDownloadTip(win::HWND) { NotThere("download tip"); }

void ShowInstalledToast(int) { NotThere("installed-game toast"); }

void ShowGameToolsPanel(win::HWND) { NotThere("game-tools panel"); }

}  // namespace client_ui
