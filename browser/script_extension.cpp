/*
 * Finds the folder that holds the web extension and puts it into the engine settings, together
 * with the channel's socket path as the extension's data. ChooseExtensionFolder prefers a
 * "web-extensions" folder beside the program. It falls back to the build's folder only when the
 * program lies inside that folder's parent, which Within checks with links resolved.
 */
#include "browser/script_extension.h"

#include <filesystem>

#include <glog/logging.h>

#include "browser/script_channel.h"
#include "foundation/program_paths.h"
#include "platform/win/paths.h"

namespace browser {
namespace {

namespace fs = std::filesystem;

// `inner` is `outer` or lies inside it, both with links followed.
bool Within(const fs::path& inner, const fs::path& outer) {
  std::error_code error;
  const fs::path a = fs::weakly_canonical(inner, error);
  const fs::path b = fs::weakly_canonical(outer, error);
  const fs::path relative = a.lexically_relative(b);
  // An empty relative path means the two paths share no root, and a leading ".." means inner lies
  // outside. For example, /b/out/bin against /b gives "out/bin" (true), /c against /b gives "../c"
  // (false), and equal paths give "." (true).
  return !error && !relative.empty() && *relative.begin() != "..";
}

fs::path ExtensionFolder() {
  const auto program = win::ToHostPath(foundation::GetProgramFolderW());
#ifdef PARVOLO_WEB_EXTENSION_DIR
  const fs::path build = PARVOLO_WEB_EXTENSION_DIR;
#else
  const fs::path build;
#endif
  // When the program folder has no host form, the result is an empty path, which
  // PrepareScriptExtension logs as an error.
  return program ? ChooseExtensionFolder(*program, build) : fs::path();
}

}  // namespace

fs::path ChooseExtensionFolder(const fs::path& program_folder, const fs::path& build_extension_folder) {
  std::error_code error;
  const fs::path beside = program_folder / "web-extensions";
  if (fs::is_directory(beside, error)) return beside;
  // The build's folder serves only a program of that build (a development run).
  if (!build_extension_folder.empty() && Within(program_folder, build_extension_folder.parent_path()))
    return build_extension_folder;
  return {};
}

void PrepareScriptExtension(web::EngineSettings& settings) {
  settings.extension_folder = ExtensionFolder();
  if (settings.extension_folder.empty())
    LOG(ERROR) << "script extension tessel_js: no web-extensions folder beside the program";
  // Set even when empty, since StartScriptChannel returns an empty string when it cannot listen.
  settings.extension_data = StartScriptChannel();
}

void RegisterV8Extension() {
  LOG(INFO) << "script extension tessel_js from " << ExtensionFolder().string();
}

}  // namespace browser
