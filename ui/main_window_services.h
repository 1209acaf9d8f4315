// What the main window asks of the process beyond its own controls: the steps of the exit
// routine, the tray icon and the skin folder. The defaults are the process's own;
// tests replace them to record what happens.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/geometry.h"
#include "platform/win/window_types.h"

namespace client_ui {

struct TrayIconRequest {
  win::HWND window = nullptr;
  win::UINT callbackMessage = 0;
  std::wstring tip;
};

struct MainWindowServices {
  // The tray icon of the window: added at start, removed at exit. Empty: the platform's
  // notification area.
  std::function<void(const TrayIconRequest&)> addTrayIcon;
  std::function<void()> removeTrayIcon;
  // The exit routine's steps that reach beyond the window and the client core.
  std::function<int(const std::string& userId, const std::string& password)> reportUsage;
  std::function<void()> releaseLoginSegment;
  // Ends the process with the code; does not return in the program.
  std::function<void(int)> terminateProcess;
  // Points the window library at a skin folder of the cache folder ("skin\" or "skin2\").
  std::function<void(const std::wstring& subFolder)> setSkinFolder;
};

// The window library's resource path: the cache folder + `subFolder`.
void SetSkinResourcePath(const std::wstring& subFolder);

// The process's own services (the login segment, _exit, the resource path). An empty
// reportUsage sends the window's own tab usage report.
MainWindowServices DefaultMainWindowServices();

}  // namespace client_ui
