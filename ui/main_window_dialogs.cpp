/*
 * Forwards each main-window request to the area that owns the window, and turns that area's
 * answers into the result types the main window reads.
 */
#include "ui/main_window_dialogs.h"

#include <glog/logging.h>

#include "ui/account/account_dialogs.h"
#include "ui/download_tip.h"
#include "ui/sliding_panel.h"
#include "ui/sliding_toast.h"
#include "foundation/setting_store.h"
#include "ui/tools/cloud_archive.h"
#include "ui/tools/feedback_wnd.h"
#include "ui/tools/install_environment.h"
#include "ui/tools/modal_popup.h"
#include "ui/tools/setting_window.h"

namespace client_ui {
LoginWindowResult OpenLoginWindow(win::HWND owner, bool autoLoginRequested, const LoginCallback& callback) {
  LoginWindowOptions options;
  options.autoLogin = autoLoginRequested;
  options.callback = callback;
  // RunLoginWindow's answer becomes registerRequested.
  return {RunLoginWindow(owner, options)};
}

RegisterWindowResult OpenRegisterWindow(win::HWND owner) {
  const Registration registration = RunRegisterWindow(owner);
  // The registration's digest becomes registeredPassword.
  return {registration.registered, registration.account, registration.passwordDigest};
}

void OpenNicknameWindow(win::HWND owner, const UserRecord& user, std::string* savedNickname) {
  RunNicknameWindow(owner, user, [savedNickname](const std::string& nickname) {
    // A null pointer drops the nickname while the window still runs.
    if (savedNickname != nullptr) *savedNickname = nickname;
  });
}

int OpenMessageCentre(win::HWND owner, const std::string& userId) { return RunMessageCentre(owner, userId); }

bool OpenSettingsWindow(win::HWND owner) {
  CSettingWindow window(foundation::SettingStore::Instance());
  // Runs the window modally; IsSaved is read only after it returns.
  RunModalPopup(window, owner);
  return window.IsSaved();
}

void OpenFeedbackWindow(win::HWND owner) { ShowFeedback(owner); }

void OpenCloudSaveWindow(win::HWND owner, const games::GameInfo& game, const std::string& userId,
                         const std::string& baseFolder) {
  ShowCloudArchive(game, userId, baseFolder, owner);
}

// The chosen prerequisite ids come straight from the install-environment window.
std::vector<int> OpenPrerequisitesWindow(win::HWND owner, int gameId) {
  return ShowInstallEnvironment(gameId, owner);
}

// The tip's handle is dropped; the tip deletes itself.
void ShowDownloadTip(win::HWND owner) { OpenDownloadTip(owner); }

void ShowInstalledToast(int gameId) { OpenInstalledToast(gameId); }

void ShowGameToolsPanel(win::HWND mainWindow) { OpenGameToolsPanel(mainWindow); }

}  // namespace client_ui
