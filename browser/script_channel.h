// The program's end of the private socket the script extension asks over: a listener thread
// takes each question (same user only, size capped, with a time-out), answers it through the
// main window and writes back the value.
#pragma once

#include <string>

namespace browser {

// Starts the channel once per process in a folder of its own (0700, socket 0600); returns
// its socket path, empty when it cannot listen.
// The folder is removed at the process's exit.
std::string StartScriptChannel();

// Removes this process's channel folder now: an exit that skips the exit handlers (_exit)
// calls it first.
void RemoveScriptChannelFolder();

// Removes the channel folders ("parvolo-script-*") in `base` that earlier runs left: those
// of this user whose socket no longer has a listener. A channel that still answers stays.
void RemoveStaleChannelFolders(const std::string& base);

}  // namespace browser
