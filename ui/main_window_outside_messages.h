// What the main window takes from other programs: a second instance's command line and its
// show, close, and the installers' finish notice. Every other message from outside is
// refused, so another program cannot start a download or a game through the window.
#pragma once

#include "platform/win/window_types.h"

namespace client_ui {

// The one table of messages the main window takes from other processes.
bool TakenFromOtherPrograms(win::UINT message);

// The main window's filter for other processes: TakenFromOtherPrograms, with a log line for
// each refused message. Runs on the window's listener thread.
bool AcceptFromOtherProgram(win::UINT message);

}  // namespace client_ui
