#include "updater/update_app.h"

#include <glog/logging.h>

#include <cstdlib>
#include <memory>

#include "foundation/app_folders.h"
#include "foundation/program_paths.h"
#include "foundation/skins.h"
#include "platform/ui/native_host.h"
#include "platform/ui/paint_manager.h"
#include "updater/installer_runner.h"
#include "updater/update_dialog.h"
#include "updater/update_log.h"
#include "webservices/curl_global.h"
#include "webservices/service_endpoints.h"

namespace updater {

int CParvoloUpdateApp::InitInstance() {
  InitUpdateLogging();
  LOG(INFO) << "start " << PARVOLO_FILE_VERSION;
  foundation::UnpackSkins(foundation::GetProgramFolderW());
  ui::PaintManager::SetResourcePath(foundation::GetCacheFolder() + L"skin\\");
  // With a display the dialog appears on screen; without one it runs headless.
  ui::StartNativeHost();

  auto state = std::make_shared<UpdateTaskState>();
  state->settings_file = webservices::DefaultServiceEndpointsPath();
  const bool curl_ready = webservices::InitializeCurl();
  {
    // Without libcurl the dialog stays with its first texts and no worker runs.
    CParvoloUpdateDlg dialog(state, curl_ready ? CParvoloUpdateDlg::WorkerStarter{}
                                               : [](std::shared_ptr<UpdateTaskState>) {
                                                   LOG(ERROR) << "libcurl could not be set up";
                                                 });
    if (!dialog.Create()) {
      LOG(ERROR) << "the update dialog could not be built from its skin";
      StartMainProgram();
    } else {
      dialog.RunMessageLoop();
    }
  }
  LOG(INFO) << "end";
  // A worker or installer thread that still runs (a request that has not timed out) holds
  // the state: the process ends without tearing down what it may still use.
  if (state.use_count() > 1) {
    google::FlushLogFiles(google::GLOG_INFO);
    std::_Exit(0);
  }
  if (curl_ready) webservices::CleanupCurl();
  ShutdownUpdateLogging();
  return 0;
}

}  // namespace updater
