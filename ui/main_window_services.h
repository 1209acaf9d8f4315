// What the main window asks of the process beyond its own controls: the steps of the exit
// routine and the tray icon. The defaults are the process's own;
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
  // The tray icon of the window: added at start, removed at exit.
  std::function<void(const TrayIconRequest&)> addTrayIcon;
  std::function<void()> removeTrayIcon;
  // Where the pointer is (screen coordinates) when the tray icon is clicked.
  std::function<ui::Point()> trayPointer;
  // The exit routine's steps that reach beyond the window and the client core.
  std::function<int(const std::string& userId, const std::string& password)> reportUsage;
  std::function<void()> releaseLoginSegment;
  // Ends the process with the code; does not return in the program.
  std::function<void(int)> terminateProcess;
};

// The process's own services (the tray of the platform, the task pool, _exit). An empty
// reportUsage sends the window's own tab usage report.
MainWindowServices DefaultMainWindowServices();

}  // namespace client_ui
