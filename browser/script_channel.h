// The program's end of the private socket the script extension asks over: a listener thread
// takes each question (same user only, size capped, with a time-out), answers it through the
// main window and writes back the value.
#pragma once

#include <string>

namespace browser {

// Starts the channel once per process in a folder of its own (0700, socket 0600); returns
// its socket path, empty when it cannot listen.
std::string StartScriptChannel();

}  // namespace browser
