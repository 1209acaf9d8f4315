#include "browser/script_extension.h"

#include <filesystem>

#include <glog/logging.h>

#include "browser/script_channel.h"
#include "foundation/program_paths.h"
#include "platform/win/paths.h"

namespace browser {
namespace {

// The extension beside the program, else the one of this build.
std::filesystem::path ExtensionFolder() {
  if (auto program = win::ToHostPath(foundation::GetProgramFolderW())) {
    const auto beside = *program / "web-extensions";
    std::error_code error;
    if (std::filesystem::is_directory(beside, error)) return beside;
  }
#ifdef PARVOLO_WEB_EXTENSION_DIR
  return PARVOLO_WEB_EXTENSION_DIR;
#else
  return {};
#endif
}

}  // namespace

void PrepareScriptExtension(web::EngineSettings& settings) {
  settings.extension_folder = ExtensionFolder();
  settings.extension_data = StartScriptChannel();
}

void RegisterV8Extension() {
  LOG(INFO) << "script extension tessel_js from " << ExtensionFolder().string();
}

}  // namespace browser
