// The prerequisites window of a game: the runtime environments the game needs, with their
// sizes, and a button that asks the platform for the environment package and hands back the
// listed ones not installed yet, for the download centre. It deletes itself when its window
// is gone.
#pragma once

#include <vector>

#include "games/game_registry.h"
#include "platform/ui/container.h"
#include "platform/ui/window_impl_base.h"

namespace client_ui {

// The game id the install request always names.
inline constexpr int kEnvironmentRequestGameId = 10212;

class Environment : public ui::WindowImplBase {
 public:
  // `unused` is kept for the callers' signature.
  Environment(int gameId, int unused, games::GameRegistry& registry = games::GameRegistry::Instance());

  // Where the install button puts the ids to download; it must outlive the modal run.
  void HandBackChosenTo(std::vector<int>* chosen) { chosen_ = chosen; }

  void Notify(ui::Notification& notification) override;
  // Posts the install request on a worker of its own; the reply is not read.
  void SendInstallRequest();

 protected:
  const wchar_t* GetWindowClassName() const override { return L"InstallEnvironment"; }
  void OnFinalMessage(win::HWND) override { delete this; }
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override {
    return L"Authorization\\InstallEnvironment\\InstallEnvironment.xml";
  }
  void InitWindow() override;

 private:
  ui::Control* closeButton = nullptr;
  ui::Control* installbtn = nullptr;
  ui::Control* gamename = nullptr;
  ui::Control* InstallEnvironmentVerticalLayout = nullptr;
  ui::Container* listInstallEnvironmentLayoutUI = nullptr;
  // The listed prerequisites not installed, handed back; then the window closes.
  void HandBackChosen();

  int gameId_;
  games::GameRegistry& registry_;
  std::vector<int> listed_;
  std::vector<int>* chosen_ = nullptr;
};

// Opens the window for a game modally over `owner`; it deletes itself when closed. The ids
// of the prerequisites that the user chose to install.
std::vector<int> ShowInstallEnvironment(int gameId, win::HWND owner);

}  // namespace client_ui
