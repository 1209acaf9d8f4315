// The windows of other areas that the main window opens, one function each. Each returns
// what the main window reads back from its window; while a window is not built, its
// function logs that and returns the cancel answer.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "games/game_registry.h"
#include "platform/win/window_types.h"
#include "webservices/client_request.h"

namespace client_ui {

using UserRecord = webservices::ClientRequest::UserBasicDataResponse;
// Called by the login window's worker with the signed-in record, before it closes.
using LoginCallback = std::function<void(const UserRecord&)>;

struct LoginWindowResult {
  bool registerRequested = false;  // the user asked for the register window
};
// Modal over `owner`; `autoLoginRequested` signs in with the stored account by itself.
LoginWindowResult OpenLoginWindow(win::HWND owner, bool autoLoginRequested, const LoginCallback& callback);

struct RegisterWindowResult {
  bool registered = false;
  std::string registeredAccount;   // ANSI
  std::string registeredPassword;  // the digest the account settings keep
};
RegisterWindowResult OpenRegisterWindow(win::HWND owner);

// Modal over `owner` for `user`. Before the window sends WM_NICKNAME_SET to the main window
// it stores the saved nickname (UTF-8) in *savedNickname, which stays valid while it runs.
void OpenNicknameWindow(win::HWND owner, const UserRecord& user, std::string* savedNickname);

// Modal over `owner` for the user (URL-encoded id); the unread messages at its close.
int OpenMessageCentre(win::HWND owner, const std::string& userId);

// Modal over `owner`; true when the user stored the settings with the save button.
bool OpenSettingsWindow(win::HWND owner);

void OpenFeedbackWindow(win::HWND owner);

// Modal over `owner` for the game's saves; `baseFolder` is the cache folder (ANSI).
void OpenCloudSaveWindow(win::HWND owner, const games::GameInfo& game, const std::string& userId,
                         const std::string& baseFolder);

// Modal over `owner` for the game's prerequisites; the ids the user chose to download.
std::vector<int> OpenPrerequisitesWindow(win::HWND owner, int gameId);

// Not modal: the tip shown while a game is looked up (closes itself), the installed-game
// toast and the game-tools panel over the main window.
void ShowDownloadTip(win::HWND owner);
void ShowInstalledToast(int gameId);
void ShowGameToolsPanel(win::HWND mainWindow);

}  // namespace client_ui
