#include "programs/parvolo/win_main.h"

#include <glog/logging.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "browser/browser_manager.h"
#include "foundation/app_folders.h"
#include "foundation/companion_programs.h"
#include "foundation/crash_handler.h"
#include "foundation/file_helpers.h"
#include "foundation/file_version.h"
#include "foundation/legacy_product.h"
#include "foundation/log_retention.h"
#include "foundation/logging.h"
#include "foundation/plinthor_options.h"
#include "foundation/program_paths.h"
#include "foundation/serving_wait.h"
#include "foundation/setting_store.h"
#include "foundation/shared_login_info.h"
#include "foundation/main_window_messages.h"
#include "foundation/single_instance.h"
#include "foundation/skins.h"
#include "foundation/text_conversions.h"
#include "foundation/wait_setting.h"
#include "foundation/url_protocol.h"
#include "platform/ui/native_host.h"
#include "platform/ui/paint_manager.h"
#include "platform/win/named_mutex.h"
#include "platform/win/paths.h"
#include "games/client_core.h"
#include "programs/parvolo/download_engine.h"
#include "programs/parvolo/headless_boxes.h"
#include "programs/parvolo/implementation_settings.h"
#include "programs/parvolo/language_setup.h"
#include "programs/parvolo/update_check.h"
#include "ui/account/login_worker.h"
#include "ui/box_main_window.h"
#include "ui/tools/download_centre_windows.h"
#include "webservices/curl_global.h"
#include "webservices/ip_location.h"
#include "webservices/service_endpoints.h"

namespace parvolo {
namespace {

void LogNow(const std::string& text) {
  LOG(INFO) << text;
  google::FlushLogFiles(google::GLOG_INFO);
}

std::string DescribeOptions(const foundation::PlinthorOptions& options) {
  return "options: autorun=" + std::to_string(options.autorun) +
         " skipupdate=" + std::to_string(options.skipupdate) +
         " clearcache=" + std::to_string(options.clearcache) + " mode=" + std::to_string(options.mode) +
         " type=" + std::to_string(options.type) + " id=" + std::to_string(options.id);
}

void LoadSettings() {
  foundation::SettingStore& settings = foundation::SettingStore::Instance();
  settings.CreateDefaultFile();
  settings.LoadAccount();
  settings.LoadBasic();
  settings.LoadDownload();
  settings.LoadUpdate();
}

// Runs from the options to the end of the message loop; the caller holds the mutex.
void RunFirstInstance(win::HINSTANCE instance) {
  foundation::RemoveLegacyProduct();
  foundation::InitLogging();

  if (ApplyImplementationSettings(webservices::DefaultServiceEndpointsPath()))
    LogNow("cipher settings taken from the endpoint settings");

  auto options = foundation::MakePlinthorOptions();
  options->Parse();
  const std::wstring version = foundation::GetFileVersion(foundation::GetProgramFileName(true));
  LogNow("start " + foundation::WideToUtf8(version) + "; " + DescribeOptions(*options));

  // libcurl is set up before the first request (the version check, the IP lookup's thread);
  // its outcome decides below, where start-up looks at it.
  const bool curl_ready = webservices::InitializeCurl();

  const std::wstring program_folder = foundation::GetProgramFolderW();
  // The version request runs on a worker, bounded; start-up goes on once it has its answer.
  UpdateCheck update = UpdateCheck::kCurrent;
  if (!options->skipupdate) {
    const auto bound = foundation::ShortenedWait(std::getenv(kStartupCheckBoundVariable), kStartupCheckBound);
    update = foundation::RunServingMessages<UpdateCheck>([bound] { return CheckForUpdate(bound); },
                                                         UpdateCheck::kNoAnswer);
    if (update == UpdateCheck::kNoAnswer)
      LogNow("version check without an answer within " + std::to_string(bound.count()) +
             " ms: an update waits for the next start");
  }
  if (update == UpdateCheck::kNewer && LaunchUpdater(program_folder)) {
    LogNow("the update program takes over");
    webservices::CleanupCurl();
    options.reset();
    foundation::ShutdownLogging();
    return;
  }

  const std::wstring crash_folder = foundation::GetAppDataFolder() + L"crashrpt\\";
  // Room for this run's report among the kept ones.
  if (const auto host = win::ToHostPath(crash_folder))
    foundation::PruneCrashReports(*host, foundation::kLogRetention.crashReports - 1);
  auto crash_handler = foundation::InstallCrashHandler(version, crash_folder, foundation::GetLogFolder());

  if (!foundation::IsUrlSchemeInPlace(foundation::kUrlScheme, foundation::GetProgramPathA()))
    foundation::StartUrlProtocolRegistrar(program_folder);

  // With a display the windows appear on screen; without one, boxes are answered in the log.
  if (!ui::StartNativeHost()) AnswerMessageBoxesInTheLog();

  InitLanguageLibrary(foundation::GetProgramFolderA());
  foundation::UnpackSkins(program_folder);
  ui::PaintManager::SetResourcePath(foundation::GetCacheFolder() + L"skin\\");
  foundation::StartSiblingPrograms(program_folder, static_cast<long long>(reinterpret_cast<std::uintptr_t>(instance)));

  webservices::GetIPInfomation();
  LoadSettings();
  foundation::SharedLoginInfo::Instance();

  if (curl_ready) {
    if (options->clearcache) foundation::DeleteFolder(foundation::WideToAnsi(foundation::GetBrowserCacheFolder()));
    StartDownloadEngine(foundation::SettingStore::Instance().Download(),
                        BitTorrentNetworkSettings(webservices::DefaultServiceEndpointsPath()));
    browser::GetBrowserManager()->InitializeCef();
    // The download centre's windows: the centre asks for them once the core has made it.
    client_ui::DownloadCentreWindows centreWindows;
    games::ClientCoreSetup setup;
    setup.centreWindows = &centreWindows;
    auto core = std::make_unique<games::ClientCore>(options, std::move(setup));
    core->Init();
    centreWindows.Attach(core->Centre().get(), core->Management().get());
    // A limit changed in the download centre's settings window holds at once, as from the menu.
    centreWindows.SetSettingsSaved([engine = core.get()] { engine->ApplyDownloadSpeedLimit(); });
    LogNow("client core ready");
    // The main window; its exit routine ends the process.
    client_ui::CBoxMainWindow window(core.get());
    window.SetWindowClassName(foundation::kMainWindowClassName);
    if (window.CreateMainWindow() != nullptr) {
      window.CenterWindow();
      window.RunMessageLoop();
    }
    // A login worker still in its request would outlive libcurl.
    client_ui::WaitForLoginWorkersServing(std::chrono::seconds(10));
    webservices::CleanupCurl();
  }

  foundation::UninstallCrashHandler(std::move(crash_handler));
  options.reset();
  foundation::ShutdownLogging();
}

}  // namespace

int wWinMain(win::HINSTANCE instance, win::HINSTANCE, const wchar_t* command_line, int) {
  // Without its private run folder the program can neither hold the instance lock nor be
  // found by another start.
  if (const win::NamedObjectsFolderCheck run = win::CheckNamedObjectsFolder(); !run.refusal.empty()) {
    std::fprintf(stderr, "Parvolo: the run folder %s is refused: %s\n", run.folder.c_str(), run.refusal.c_str());
    return 1;
  }
  wchar_t mutex_name[foundation::kMutexNameCapacity];
  win::NamedMutex mutex(foundation::GetSingleInstanceMutexName(mutex_name));
  if (foundation::IsSecondInstance(mutex)) {
    const std::wstring line = command_line != nullptr ? command_line : L"";
    // The running instance may still be starting: its window is awaited while it lives.
    const auto running = [name = std::wstring(mutex_name)] { return win::NamedMutex::CreatorHoldsIt(name); };
    const bool handed = foundation::HandOverToRunningInstance(
        line, foundation::MainWindowWait(std::getenv(foundation::kMainWindowWaitVariable)), running);
    if (line.empty()) {
      std::fprintf(stderr, handed ? "Parvolo: the client already runs for this user; its window is shown\n"
                                  : "Parvolo: the client already runs for this user (its window was not found)\n");
      return 0;
    }
    if (handed) return 0;
    // The running instance never took the command: whoever started this one is told.
    std::fprintf(stderr, running() ? "Parvolo: the command line could not be handed to the running client\n"
                                   : "Parvolo: the command line could not be handed over: the running client "
                                     "ended before its window came\n");
    return 1;
  }
  RunFirstInstance(instance);
  return 0;
}

}  // namespace parvolo
