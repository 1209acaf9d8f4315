// The program's own BitTorrent session, shared by every downloader of the process.
#pragma once

#include "platform/bt/session.h"
#include "platform/bt/settings.h"

namespace bt {

// Starts the process's session; false when it is already running or cannot start.
bool Startup(const Settings& settings);
// The running session; null before Startup and after Shutdown.
Session* Engine();
// Saves every download's resume data and stops the session (Engine stays non-null but no
// longer running until Shutdown).
void PreShutdown();
// Stops the session if needed and frees it.
void Shutdown();

}  // namespace bt
