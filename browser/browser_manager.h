// The process-wide browser manager: starts the engine once, makes the holders of the page
// views and keeps the page-hook map that the "client" and "tesselclient" schemes reach.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "browser/scheme_callback.h"
#include "platform/win/window_types.h"

typedef struct _GtkWidget GtkWidget;

namespace browser {

class BrowserHolder;

class BrowserManager {
 public:
  BrowserManager();
  ~BrowserManager();
  BrowserManager(const BrowserManager&) = delete;
  BrowserManager& operator=(const BrowserManager&) = delete;

  // Starts the engine once: switches and settings from the command line, the cache folder,
  // the two hook schemes and the script extension. Later calls do nothing.
  void InitializeCef();
  bool IsInitialized() const { return initialised_; }

  // A new holder, kept in the holder list until RemoveHolder.
  BrowserHolder* CreateHolder();
  // Drops the first entry equal to `holder`; the holder itself lives on.
  void RemoveHolder(BrowserHolder* holder);
  const std::vector<BrowserHolder*>& Holders() const { return holders_; }

  // The first callback registered under a name stays in force.
  void AddSchemeCallback(const char* name, SchemeCallback callback);
  void RemoveSchemeCallback(const char* name);
  // A copy of the hook registered under `name`; empty when there is none.
  SchemeCallback FindSchemeCallback(const std::string& name);
  bool HasSchemeCallback(const std::string& name);

  // Where page views of a parent window are placed: the window's on-screen child layer.
  GtkWidget* ChildLayerOf(win::HWND parent);

  // The engine's cache folder (host path); empty before InitializeCef.
  const std::string& CacheFolder() const { return cache_folder_; }

 private:
  std::vector<BrowserHolder*> holders_;
  // Holders removed from the list: their browsers live on until their parent windows go.
  std::vector<std::unique_ptr<BrowserHolder>> retired_;
  bool initialised_ = false;
  std::string cache_folder_;
  std::map<std::string, SchemeCallback> hooks_;
  std::mutex hook_lock_;
};

// The process-wide manager, created on first use and never freed.
BrowserManager* GetBrowserManager();

// GetBrowserManager, then BrowserManager::InitializeCef.
void IBrowserInitialize();

}  // namespace browser
