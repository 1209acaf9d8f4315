// Window tests on a real display: an Xvfb server of the test program's own, real X input
// (XTest through xdotool), windows found by their class or title, screenshots of real
// windows and pixels read back from them.
//
//   TEST(MyWindow, Opens) {
//     ASSERT_TRUE(test_support::StartGuiSession());      // Xvfb + the on-screen host
//     std::thread person([] {                              // acts while the UI thread runs
//       auto id = test_support::FindWindowByClass(L"MyWindowClass");
//       test_support::ClickAt(*id, 30, 40);                // client coordinates
//     });
//     window.ShowModal();                                  // the UI thread serves GTK
//     person.join();
//   }
//
// Files named *_gui_test.cpp get the CTest label "gui" and the LeakSanitizer suppressions
// of GTK and its libraries. Windows are created on the test's main thread only; the helpers
// below may run on any thread (they start X clients, never touch windows of ours).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

using XWindowId = unsigned long;

// Starts Xvfb on a free display (once per program; it ends with the program), sets DISPLAY
// and starts the on-screen window host on the calling (main) thread. False when either fails.
bool StartGuiSession();
// The size of the screens StartGuiSession and StartSecondXServer make, when called before
// them (1280x1024 unless set).
void SetGuiScreenSize(int width, int height);
// Another Xvfb of this test program, for a test that ends it under a running program: its
// display name (empty when it did not start) and process id.
struct XServer {
  std::string display;
  int pid = -1;
};
XServer StartSecondXServer();

// The display's name (":N"), empty before StartGuiSession.
std::string GuiDisplayName();

// The first visible window whose X class (the window class name) or title matches, waiting up
// to `timeout` for it to appear.
std::optional<XWindowId> FindWindowByClass(const std::wstring& class_name,
                                           std::chrono::milliseconds timeout = std::chrono::seconds(15));
std::optional<XWindowId> FindWindowByTitle(const std::wstring& title,
                                           std::chrono::milliseconds timeout = std::chrono::seconds(15));
// Waits until no visible window of the class is left.
bool WaitWindowGone(const std::wstring& class_name,
                    std::chrono::milliseconds timeout = std::chrono::seconds(15));

struct XGeometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
std::optional<XGeometry> WindowGeometry(XWindowId window);

// Real input (XTest). Points are client coordinates of `window` (logical = device pixels
// at scale 1) or screen coordinates for the *Screen forms.
bool MoveMouseTo(XWindowId window, int x, int y);
bool ClickAt(XWindowId window, int x, int y, int button = 1);
bool DragScreen(int from_x, int from_y, int to_x, int to_y);
// Types UTF-8 text into the window (given the keyboard focus first): keyboard characters as
// keys, every other character (Chinese) through the input method's code entry, which
// commits it as a string, as a Chinese input method does.
bool TypeText(XWindowId window, const std::string& utf8);
// xdotool key names: "Return", "Escape", "ctrl+v", "alt+F4".
bool PressKeys(XWindowId window, const std::string& keys);

// A PNG of the window as it is on screen (X's own pixels, `import -window`).
bool ScreenshotWindow(XWindowId window, const std::filesystem::path& png);
// A PNG of the whole screen.
bool ScreenshotScreen(const std::filesystem::path& png);

// ARGB of one pixel of a PNG; 0 when out of range or unreadable.
std::uint32_t PngPixel(const std::filesystem::path& png, int x, int y);

// How many pixels of a rectangle of a PNG differ from `argb` by more than `tolerance` in a
// colour channel (text, pictures); -1 when the PNG is unreadable or the rectangle outside it.
int CountPixelsUnlike(const std::filesystem::path& png, int x, int y, int width, int height,
                      std::uint32_t argb, int tolerance = 24);

// Screenshots of the window until the rectangle holds at least `min_pixels` pixels unlike
// `argb` (the window has painted there) or `within` has passed; the count of the last shot.
int PaintedPixels(XWindowId window, const std::filesystem::path& png, int x, int y, int width,
                  int height, std::uint32_t argb, std::chrono::milliseconds within, int min_pixels = 40);

// Runs a program with DISPLAY set, waits for it; its standard output in `out`. Exit status.
int RunX(const std::vector<std::string>& argv, std::string* out = nullptr);

}  // namespace test_support
