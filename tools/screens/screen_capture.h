// Pictures of real windows for `make screenshots`: a screens program opens its windows on
// the display host, and these helpers write a PNG of each as X shows it.
//
//   int main(int argc, char** argv) {
//     std::filesystem::path out;
//     if (!screens::Start(argc, argv, &out)) return 2;
//     screens::CaptureNextModal(out / "mybox.png");   // the next modal window, then closes it
//     ShowMyBox();
//     return screens::Failures();
//   }
#pragma once

#include <filesystem>

#include "platform/win/window_types.h"

namespace screens {

// Reads the output folder (the one argument), creates it, points the skins at the build's
// skin folder and starts the display host. False (with a message) without a display.
bool Start(int argc, char** argv, std::filesystem::path* output);

// The next modal window that opens on this thread is photographed once it has painted and
// is then closed with WM_CLOSE.
void CaptureNextModal(const std::filesystem::path& png);

// Photographs a shown window, serving its messages meanwhile. False when it failed.
bool CaptureWindow(win::HWND window, const std::filesystem::path& png);

// How many pictures failed so far (the program's exit status).
int Failures();

}  // namespace screens
