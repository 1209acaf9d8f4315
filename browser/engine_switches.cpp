/*
 * Parses the process arguments into engine switches, keeps them in one process-wide slot and turns
 * them into engine and page-view settings. InitEngineCommandLine must run first; until then, the
 * readers below return their defaults or false. A later call replaces the parsed switches.
 */
#include "browser/engine_switches.h"

#include <cstdlib>

#include "foundation/app_folders.h"
#include "foundation/text_conversions.h"
#include "platform/win/command_line.h"
#include "platform/win/paths.h"

namespace browser {
namespace {

std::unique_ptr<EngineCommandLine>& CommandLineSlot() {
  // Allocated and never freed, so the slot is not destroyed when the process exits.
  static auto* slot = new std::unique_ptr<EngineCommandLine>();
  return *slot;
}

}  // namespace

EngineCommandLine::EngineCommandLine(const std::vector<std::wstring>& arguments) {
  for (const auto& wide : arguments) {
    const std::string argument = foundation::WideToUtf8(wide);
    // Only arguments of the form --name or --name=value count; "--" alone and single-dash
    // arguments are skipped.
    if (argument.size() < 3 || argument.compare(0, 2, "--") != 0) continue;
    const auto equals = argument.find('=');
    // Example: "--locale=de" gives name "locale" and value "de", and "--fullscreen-enabled" gives
    // an empty value. "--=x" has an empty name and is dropped.
    const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    if (name.empty()) continue;
    // emplace keeps the first occurrence, so a repeated switch keeps its first value.
    switches_.emplace(name, equals == std::string::npos ? std::string() : argument.substr(equals + 1));
  }
}

bool EngineCommandLine::HasSwitch(const std::string& name) const { return switches_.count(name) != 0; }

std::string EngineCommandLine::GetSwitchValue(const std::string& name) const {
  auto it = switches_.find(name);
  return it == switches_.end() ? std::string() : it->second;
}

void InitEngineCommandLine() { InitEngineCommandLine(win::ProcessArguments()); }

void InitEngineCommandLine(const std::vector<std::wstring>& arguments) {
  CommandLineSlot() = std::make_unique<EngineCommandLine>(arguments);
}

const EngineCommandLine* GetEngineCommandLine() { return CommandLineSlot().get(); }

int EngineLogSeverity() {
  const auto* line = GetEngineCommandLine();
  const std::string value = line ? line->GetSwitchValue("log-severity") : std::string();
  if (value == "verbose") return -1;
  if (value == "info") return 0;
  if (value == "warning") return 1;
  if (value == "error") return 2;
  if (value == "error-report") return 3;
  if (value == "disable") return 99;
  // A missing or unknown value falls back to 2, the same as "error".
  return 2;
}

bool LoadEngineSettings(web::EngineSettings& settings, std::unique_ptr<ClientApp>& app) {
  const auto* line = GetEngineCommandLine();
  if (!line) return false;
  auto cache = win::ToHostPath(foundation::GetAppDataFolder() + L"exchangecache\\");
  // Without a host path for the cache, data_folder keeps its default value.
  if (cache) settings.data_folder = *cache;
  settings.user_agent = line->GetSwitchValue("user-agent");
  settings.locale = line->GetSwitchValue("locale");
  if (line->HasSwitch("proxy-type")) {
    const std::string type = line->GetSwitchValue("proxy-type");
    const std::string config = line->GetSwitchValue("proxy-config");
    std::unique_ptr<ClientApp> proxy;
    if (type == "direct") {
      proxy = std::make_unique<ClientApp>(ClientApp{0, {}});
    } else if ((type == "named" || type == "pac") && !config.empty()) {
      proxy = std::make_unique<ClientApp>(ClientApp{type == "named" ? 1 : 2, config});
    }
    if (proxy) app = std::move(proxy);
  }
  return true;
}

bool LoadBrowserSettings(web::ViewSettings& settings) {
  const auto* line = GetEngineCommandLine();
  if (!line) return false;
  // off(name) is true when the switch is absent, so each feature below stays on unless its
  // -disabled or -disallowed switch was given.
  auto off = [&](const char* name) { return !line->HasSwitch(name); };
  settings.javascript = off("javascript-disabled");
  settings.javascript_open_windows = off("javascript-open-windows-disallowed");
  settings.javascript_clipboard = off("javascript-access-clipboard-disallowed");
  settings.images = off("image-load-disabled");
  settings.local_storage = off("local-storage-disabled");
  settings.databases = off("databases-disabled");
  settings.webgl = off("webgl-disabled");
  settings.developer_extras = false;
  // Fullscreen and caret browsing work the other way round: they are off unless their -enabled
  // switch is present.
  settings.fullscreen = line->HasSwitch("fullscreen-enabled");
  settings.caret_browsing = line->HasSwitch("caret-browsing-enabled");
  settings.tab_to_links = off("tab-to-links-disabled");
  settings.hyperlink_auditing = off("hyperlink-auditing-disabled");
  settings.page_cache = off("page-cache-disabled");
  settings.text_area_resize = off("text-area-resize-disabled");
  settings.site_specific_quirks = off("site-specific-quirks-disabled");
  settings.default_encoding = line->GetSwitchValue("default-encoding");
  // The fixed user style sheet decodes to no CSS rule: nothing to apply.
  settings.user_style_sheet.clear();
  // A local file's page reads no other file and no other origin: none of the program's own
  // pages needs to.
  settings.universal_access_from_file_urls = false;
  settings.file_access_from_file_urls = false;
  return true;
}

}  // namespace browser
