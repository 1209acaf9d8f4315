// The main program's entry: start-up, the window's message loop, and the clean-up when the
// loop returns.
#pragma once

#include "platform/win/module_handle.h"

namespace parvolo {

// `command_line` holds the arguments after the program name, as Windows hands them over.
// Returns 0, or 1 for a second instance whose command line the running instance did not
// take (it ended, no main window came within the wait, or the window did not answer) and for
// a run folder that is not the user's private folder.
int wWinMain(win::HINSTANCE instance, win::HINSTANCE previous_instance, const wchar_t* command_line,
             int show_command);

}  // namespace parvolo
