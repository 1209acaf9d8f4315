/*
 * Runs window tests against a private X server. Xvfb and a private D-Bus session bus are started
 * as child processes, DISPLAY and related variables are pointed at them, and the native host is
 * started once per program under session_mutex. Every other helper works by running an X client
 * through RunX, which forks, execs and collects the client's output and exit status: xdotool finds
 * windows and sends input, import takes screenshots, and cairo reads the PNGs back. Searches and
 * paint checks poll until a deadline.
 */
#include "tests/support/gui_session.h"

#include <cairo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/ui/attribute_text.h"
#include "platform/ui/native_host.h"

extern char** environ;

namespace test_support {
namespace {

std::mutex session_mutex;
std::string display_name;
std::string screen_size = "1280x1024";
bool session_ok = false;
// session_tried makes StartGuiSession run only once: later calls return the first outcome stored
// in session_ok, even if that outcome was a failure.
bool session_tried = false;

std::string Utf8(const std::wstring& text) { return ui::ToUtf8(text); }

// A child that ends with the thread that started it and reports one line on a pipe: each
// "{fd}" in `argv` becomes the pipe's write end. The line, empty when the child did not write
// it within 20 s.
std::string StartReportingChild(std::vector<std::string> argv, pid_t* child = nullptr) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  // The write end is not close-on-exec, so the exec'd child inherits it under this number and can
  // write its report to it.
  const std::string fd = std::to_string(pipe_fds[1]);
  for (std::string& arg : argv)
    for (std::size_t at = arg.find("{fd}"); at != std::string::npos; at = arg.find("{fd}", at))
      arg.replace(at, 4, fd);
  // Built before the fork: nothing in the child may allocate (other threads may hold the
  // allocator's locks).
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    // The death signal is set in the child before exec and survives exec, so the server gets
    // SIGTERM once the thread that forked it ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(pipe_fds[0]);
    // The standard streams go to /dev/null so that server chatter stays out of the test output;
    // the report arrives only through the pipe.
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execvp(args[0], args.data());
    _exit(127);
  }
  // Closing the parent's copy of the write end lets read return 0 (end of file) once the child
  // exits or closes its own copy, which ends the loop below.
  close(pipe_fds[1]);
  std::string line;
  pollfd p{pipe_fds[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    // Polling in 200 ms slices keeps the deadline checked, and reading one byte at a time means
    // nothing past the newline is consumed.
    if (poll(&p, 1, 200) <= 0) continue;
    char c = 0;
    if (read(pipe_fds[0], &c, 1) != 1) break;
    if (c == '\n') break;
    line += c;
  }
  close(pipe_fds[0]);
  if (child != nullptr) *child = pid;
  return line;
}

// Xvfb as a child that ends with this process (it is killed when the main thread goes).
std::string StartXvfb(pid_t* server = nullptr) {
  const std::string number = StartReportingChild(
      {"Xvfb", "-displayfd", "{fd}", "-screen", "0", screen_size + "x24", "-nolisten", "tcp", "-wr"}, server);
  return number.empty() ? std::string() : ":" + number;
}

// A session bus of the program's own, without service activation: nothing is started on
// demand behind the tests' backs (no bus autolaunched through the X display, no
// accessibility bus), and nothing is shared with other test programs.
std::string StartSessionBus() {
  // mkstemp replaces the six X characters and creates the file, so concurrent test programs each
  // get their own config file.
  char config[] = "/tmp/parvolo-test-bus-XXXXXX";
  const int file = mkstemp(config);
  if (file < 0) return {};
  static constexpr char kConfig[] =
      "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
      "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
      "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
      "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
  const bool written = write(file, kConfig, sizeof kConfig - 1) == static_cast<ssize_t>(sizeof kConfig - 1);
  close(file);
  std::string address;
  if (written)
    address = StartReportingChild({"dbus-daemon", "--nofork", "--nopidfile", std::string("--config-file=") + config,
                                   "--print-address={fd}"});
  unlink(config);  // read by the daemon at its start, which the address line follows
  return address;
}

std::string Number(long value) { return std::to_string(value); }

}  // namespace

void SetGuiScreenSize(int width, int height) {
  std::lock_guard lock(session_mutex);
  screen_size = std::to_string(width) + "x" + std::to_string(height);
}

bool StartGuiSession() {
  std::lock_guard lock(session_mutex);
  if (session_tried) return session_ok;
  session_tried = true;
  // With WAYLAND_DISPLAY removed and GDK_BACKEND set to x11, GTK can connect only to the Xvfb; all
  // variables are set before StartNativeHost so the host sees them.
  unsetenv("WAYLAND_DISPLAY");
  display_name = StartXvfb();
  if (display_name.empty()) return false;
  setenv("DISPLAY", display_name.c_str(), 1);
  setenv("GDK_BACKEND", "x11", 1);
  setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  // The bus is optional: without it the session still starts, using whatever bus address the
  // environment already had.
  if (const std::string bus = StartSessionBus(); !bus.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
  session_ok = ui::StartNativeHost();
  return session_ok;
}

XServer StartSecondXServer() {
  XServer server;
  server.display = StartXvfb(&server.pid);
  return server;
}

std::string GuiDisplayName() {
  std::lock_guard lock(session_mutex);
  return display_name;
}

int RunX(const std::vector<std::string>& argv, std::string* out) {
  int pipe_fds[2];
  // O_CLOEXEC keeps both pipe ends out of the exec'd program; dup2 in the child makes a copy on fd
  // 1 without that flag, so only standard output survives exec.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
  // Built before the fork: the child of a threaded process must not allocate.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    dup2(pipe_fds[1], 1);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 2);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (out != nullptr) *out = text;
  // A child killed by a signal gives -1; a failed exec shows up as 127 from the _exit above.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

std::optional<XWindowId> Search(const std::string& how, const std::string& what,
                                std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    std::string out;
    // The pattern is anchored, so only a whole-name match counts; a nonzero exit or output with no
    // number leads to another try after 50 ms.
    if (RunX({"xdotool", "search", "--onlyvisible", how, "^" + what + "$"}, &out) == 0) {
      std::istringstream lines(out);
      unsigned long id = 0;
      if (lines >> id) return id;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

}  // namespace

std::optional<XWindowId> FindWindowByClass(const std::wstring& class_name,
                                           std::chrono::milliseconds timeout) {
  return Search("--classname", Utf8(class_name), timeout);
}

std::optional<XWindowId> FindWindowByTitle(const std::wstring& title, std::chrono::milliseconds timeout) {
  return Search("--name", Utf8(title), timeout);
}

bool WaitWindowGone(const std::wstring& class_name, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // A zero timeout makes Search look only once, so each round costs one xdotool run and two 50
    // ms sleeps.
    if (!Search("--classname", Utf8(class_name), std::chrono::milliseconds(0))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::optional<XGeometry> WindowGeometry(XWindowId window) {
  std::string out;
  if (RunX({"xdotool", "getwindowgeometry", "--shell", Number(static_cast<long>(window))}, &out) != 0) {
    return std::nullopt;
  }
  XGeometry g;
  std::istringstream lines(out);
  std::string line;
  // The --shell output is KEY=value lines; a key that is not listed stays 0, as does a value atoi
  // cannot read.
  while (std::getline(lines, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const int value = std::atoi(line.c_str() + eq + 1);
    if (key == "X") g.x = value;
    if (key == "Y") g.y = value;
    if (key == "WIDTH") g.width = value;
    if (key == "HEIGHT") g.height = value;
  }
  return g;
}

bool MoveMouseTo(XWindowId window, int x, int y) {
  return RunX({"xdotool", "mousemove", "--window", Number(static_cast<long>(window)), Number(x),
               Number(y)}) == 0;
}

bool ClickAt(XWindowId window, int x, int y, int button) {
  if (!MoveMouseTo(window, x, y)) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return RunX({"xdotool", "click", Number(button)}) == 0;
}

bool DragScreen(int from_x, int from_y, int to_x, int to_y) {
  if (RunX({"xdotool", "mousemove", Number(from_x), Number(from_y)}) != 0) return false;
  if (RunX({"xdotool", "mousedown", "1"}) != 0) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // In steps, as a hand moves.
  for (int step = 1; step <= 10; ++step) {
    // Integer steps: going from (0,0) to (100,50), step 3 is (30,15), and step 10 lands exactly on
    // the target.
    const int x = from_x + (to_x - from_x) * step / 10;
    const int y = from_y + (to_y - from_y) * step / 10;
    RunX({"xdotool", "mousemove", Number(x), Number(y)});
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return RunX({"xdotool", "mouseup", "1"}) == 0;
}

namespace {

bool Focus(XWindowId window) {
  return RunX({"xdotool", "windowfocus", Number(static_cast<long>(window))}) == 0;
}

}  // namespace

bool TypeText(XWindowId window, const std::string& utf8) {
  if (!Focus(window)) return false;
  std::string plain;
  auto flush = [&plain] {
    // Each run of ASCII goes to xdotool type in one call; an empty run counts as success.
    const bool ok = plain.empty() || RunX({"xdotool", "type", "--delay", "40", plain}) == 0;
    plain.clear();
    return ok;
  };
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      plain += utf8[i++];
      continue;
    }
    if (!flush()) return false;
    // A character without a key goes through the input method's code entry (Ctrl+Shift+U,
    // its hex code, space), which commits it as a string.
    size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    unsigned code = lead & (n == 4 ? 0x07 : n == 3 ? 0x0F : 0x1F);
    // Each continuation byte adds its low 6 bits: "é" is C3 A9, which gives (0x03 << 6) | 0x29 =
    // 0xE9, typed as "e9". A sequence cut short by the end of the text uses only the bytes
    // present.
    for (size_t k = 1; k < n && i + k < utf8.size(); ++k) code = (code << 6) | (utf8[i + k] & 0x3F);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", code);
    if (RunX({"xdotool", "key", "--delay", "40", "ctrl+shift+u"}) != 0) return false;
    if (RunX({"xdotool", "type", "--delay", "40", hex}) != 0) return false;
    if (RunX({"xdotool", "key", "space"}) != 0) return false;
    i += n;
  }
  return flush();
}

bool PressKeys(XWindowId window, const std::string& keys) {
  return Focus(window) && RunX({"xdotool", "key", "--delay", "40", keys}) == 0;
}

bool ScreenshotWindow(XWindowId window, const std::filesystem::path& png) {
  return RunX({"import", "-window", Number(static_cast<long>(window)), png.string()}) == 0 &&
         std::filesystem::exists(png);
}

bool ScreenshotScreen(const std::filesystem::path& png) {
  return RunX({"import", "-window", "root", png.string()}) == 0 && std::filesystem::exists(png);
}

std::uint32_t PngPixel(const std::filesystem::path& png, int x, int y) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(png.c_str());
  std::uint32_t pixel = 0;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS && x >= 0 && y >= 0 &&
      x < cairo_image_surface_get_width(surface) && y < cairo_image_surface_get_height(surface)) {
    cairo_surface_flush(surface);
    const unsigned char* row =
        cairo_image_surface_get_data(surface) + static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(surface);
    // The pixel is read as a native-endian 32-bit word with alpha in the top byte; in ARGB32,
    // cairo stores colour premultiplied by alpha.
    pixel = reinterpret_cast<const std::uint32_t*>(row)[x];
    // RGB24 leaves the top byte undefined, so it is set here to report the pixel as opaque.
    if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24) pixel |= 0xFF000000u;
  }
  cairo_surface_destroy(surface);
  return pixel;
}

int CountPixelsUnlike(const std::filesystem::path& png, int x, int y, int width, int height,
                      std::uint32_t argb, int tolerance) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(png.c_str());
  int count = -1;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS && x >= 0 && y >= 0 && width > 0 &&
      height > 0 && x + width <= cairo_image_surface_get_width(surface) &&
      y + height <= cairo_image_surface_get_height(surface)) {
    cairo_surface_flush(surface);
    count = 0;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int row = y; row < y + height; ++row) {
      const auto* pixels = reinterpret_cast<const std::uint32_t*>(data + static_cast<ptrdiff_t>(row) * stride);
      for (int column = x; column < x + width; ++column) {
        const std::uint32_t pixel = pixels[column];
        // Shifts 0, 8 and 16 compare blue, green and red, and alpha is ignored. With tolerance 24,
        // 0xFF202020 against 0xFF000000 differs by 32 in a channel and is counted.
        for (int shift : {0, 8, 16}) {
          const int a = static_cast<int>((pixel >> shift) & 0xFF);
          const int b = static_cast<int>((argb >> shift) & 0xFF);
          if (std::abs(a - b) > tolerance) {
            ++count;
            break;
          }
        }
      }
    }
  }
  cairo_surface_destroy(surface);
  return count;
}

int PaintedPixels(XWindowId window, const std::filesystem::path& png, int x, int y, int width, int height,
                  std::uint32_t argb, std::chrono::milliseconds within, int min_pixels) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  int count = -1;
  do {
    // A failed screenshot keeps the previous count, so -1 comes back when no shot succeeded; shots
    // repeat back to back with no pause.
    if (ScreenshotWindow(window, png)) count = CountPixelsUnlike(png, x, y, width, height, argb);
    if (count >= min_pixels) break;
  } while (std::chrono::steady_clock::now() < deadline);
  return count;
}

}  // namespace test_support
