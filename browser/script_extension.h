// The script extension "v8/tessel_js": the engine's web processes load it and ask the
// program its questions over a private socket; each question becomes the main window's
// sent message and its answer goes back as a value.
#pragma once

#include <filesystem>

#include "platform/web/engine.h"

namespace browser {

// The extension's folder: "web-extensions" beside the program; else, for a program that runs
// from inside the build folder (the parent of `build_extension_folder`), the build's own; else
// none.
std::filesystem::path ChooseExtensionFolder(const std::filesystem::path& program_folder,
                                            const std::filesystem::path& build_extension_folder);

// Starts the question channel and names the extension to the engine settings.
void PrepareScriptExtension(web::EngineSettings& settings);
// Logs whether the extension is in place (the web processes load it themselves).
void RegisterV8Extension();

}  // namespace browser
