#include "ui/main_window_dialogs.h"

#include <glog/logging.h>

#include "ui/account/account_dialogs.h"

namespace client_ui {
namespace {

void NotThere(const char* window) { LOG(WARNING) << window << ": this window is not available in this build"; }

}  // namespace

LoginWindowResult OpenLoginWindow(win::HWND owner, bool autoLoginRequested, const LoginCallback& callback) {
  LoginWindowOptions options;
  options.autoLogin = autoLoginRequested;
  options.callback = callback;
  return {RunLoginWindow(owner, options)};
}

RegisterWindowResult OpenRegisterWindow(win::HWND owner) {
  const Registration registration = RunRegisterWindow(owner);
  return {registration.registered, registration.account, registration.passwordDigest};
}

void OpenNicknameWindow(win::HWND owner, const UserRecord& user, std::string* savedNickname) {
  RunNicknameWindow(owner, user, [savedNickname](const std::string& nickname) {
    if (savedNickname != nullptr) *savedNickname = nickname;
  });
}

void OpenMessageCentre(win::HWND owner, const std::string& userId) { RunMessageCentre(owner, userId); }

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
