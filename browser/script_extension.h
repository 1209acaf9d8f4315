// The script extension "v8/tessel_js": the engine's web processes load it and ask the
// program its questions over a private socket; each question becomes the main window's
// sent message and its answer goes back as a value.
#pragma once

#include "platform/web/engine.h"

namespace browser {

// Starts the question channel and names the extension to the engine settings.
void PrepareScriptExtension(web::EngineSettings& settings);
// Logs whether the extension is in place (the web processes load it themselves).
void RegisterV8Extension();

}  // namespace browser
