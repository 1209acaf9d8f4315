// The engine's start-up switches, read from the process command line in the engine's switch
// form ("--name" or "--name=value"), and the settings made from them.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/web/engine.h"
#include "platform/web/page_view.h"

namespace browser {

class EngineCommandLine {
 public:
  explicit EngineCommandLine(const std::vector<std::wstring>& arguments);
  bool HasSwitch(const std::string& name) const;
  std::string GetSwitchValue(const std::string& name) const;

 private:
  std::map<std::string, std::string> switches_;
};

// Builds the process-wide engine command line from the process's arguments (replacing an
// earlier one).
void InitEngineCommandLine();
// For tests: the engine command line from the given arguments.
void InitEngineCommandLine(const std::vector<std::wstring>& arguments);
const EngineCommandLine* GetEngineCommandLine();

// The proxy the switches ask for ("proxy-type" and "proxy-config").
struct ClientApp {
  int proxy_type = 0;  // 0 direct, 1 named proxy list, 2 PAC script address
  std::string proxy_config;
};

// Engine settings from the switches; `app` becomes a ClientApp when a proxy was asked for.
// Nothing without an engine command line (false).
bool LoadEngineSettings(web::EngineSettings& settings, std::unique_ptr<ClientApp>& app);
// Log severity of the "log-severity" switch: verbose -1 ... disable 99, else 2.
int EngineLogSeverity();
// Page settings from the switches; nothing without an engine command line (false).
bool LoadBrowserSettings(web::ViewSettings& settings);

}  // namespace browser
