// The real web engine in a test process: started once (its data in a folder of the test's
// own), and one loop step that serves both the GLib main context and the thread's window
// messages.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "browser/browser_manager.h"
#include "browser/page_trust.h"
#include "browser/script_extension.h"
#include "platform/web/engine.h"
#include "platform/win/message_queue.h"

namespace browser_test {

inline void PumpOnce() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  win::MSG msg;
  while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessageW(&msg);
}

inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    PumpOnce();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

inline void PumpFor(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  PumpUntil([&] { return std::chrono::steady_clock::now() > end; }, time + std::chrono::seconds(1));
}

// Starts the engine with its data under `data_folder` (once per process) and the program's
// hook schemes and script extension.
inline bool StartTestEngine(const std::filesystem::path& data_folder) {
  static bool started = [&] {
    setenv("NO_AT_BRIDGE", "1", 1);
    web::EngineSettings settings;
    settings.data_folder = data_folder;
    browser::PrepareScriptExtension(settings);
    if (!web::StartEngine(settings)) return false;
    browser::GetBrowserManager()->InitializeCef();
    return true;
  }();
  return started;
}

// Trusts the origins of `urls` and waits until the engine judges hook requests by them.
inline bool TrustOrigins(const std::vector<std::string>& urls) {
  browser::SetTrustedOrigins(urls);
  return PumpUntil([] { return web::SchemeFramesReady(); });
}

}  // namespace browser_test
