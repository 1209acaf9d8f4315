// The tray icon on a private session bus with a small notification-area watcher of the
// test's own, and the main window's handling of mouse messages on the icon.
#include "ui/tray_icon.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/window_constants.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"
#include "tests/support/wait_until.h"

namespace client_ui {
namespace {

constexpr win::UINT kTrayMessage = 34781;

// dbus-daemon on a private address for this program; it ends with the program.
std::string StartPrivateBus() {
  // Returns the address the daemon prints, or an empty string if the pipe fails, the daemon cannot
  // start or it prints nothing within 10 seconds; SetUp rejects an empty address.
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    // The daemon gets SIGTERM when its parent dies, so a crashed test run leaves no bus behind.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(fds[0]);
    // The daemon writes its address, ending in a newline, to the pipe's write end.
    const std::string fd = "--print-address=" + std::to_string(fds[1]);
    execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", fd.c_str(),
           static_cast<char*>(nullptr));
    // Reached only if execlp failed; _exit keeps the child from running the test's atexit
    // handlers.
    _exit(127);
  }
  // The parent must drop its copy of the write end: once the child exits, read then sees end of
  // file instead of waiting out the poll timeout. If fork failed, no writer is left and the
  // address stays empty.
  close(fds[1]);
  std::string address;
  pollfd p{fds[0], POLLIN, 0};
  char c = 0;
  while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') address += c;
  close(fds[0]);
  return address;
}

// The desktop's side: owns the watcher name, records registrations, calls items.
class Watcher {
 public:
  // The connection and the exported object are created while context_ is the thread default, so
  // GDBus delivers the watcher's incoming method calls to context_, which only the thread below
  // runs. Call therefore runs on that thread, and the mutex guards what it shares with the test
  // thread.
  explicit Watcher(const std::string& address) {
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    g_main_context_push_thread_default(context_);
    // The message-bus flag makes GDBus register with the daemon and get a unique name, which name
    // requests and bus routing need.
    connection_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    info_ = g_dbus_node_info_new_for_xml(R"(<node><interface name="org.kde.StatusNotifierWatcher">
        <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
        </interface></node>)", nullptr);
    // Only method calls are handled; the interface has no properties, so the getter and setter
    // stay null.
    static const GDBusInterfaceVTable vtable{&Call, nullptr, nullptr, {}};
    object_ = g_dbus_connection_register_object(connection_, "/StatusNotifierWatcher", info_->interfaces[0],
                                                &vtable, this, nullptr, nullptr);
    g_main_context_pop_thread_default(context_);
    thread_ = std::thread([this] {
      g_main_context_push_thread_default(context_);
      g_main_loop_run(loop_);
      g_main_context_pop_thread_default(context_);
    });
  }
  // The watcher name is released first, so items see it leave before the connection closes. The
  // loop must be quit before the join, since g_main_loop_run blocks the thread until then.
  ~Watcher() {
    Vanish();
    g_main_loop_quit(loop_);
    thread_.join();
    g_dbus_connection_unregister_object(connection_, object_);
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
    g_dbus_node_info_unref(info_);
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

  void Appear() { Name(true); }
  void Vanish() { Name(false); }

  std::vector<std::string> Registrations() {
    std::lock_guard lock(mutex_);
    return registrations_;
  }

  // Calls a method of the item; true when it answered.
  bool CallItem(const std::string& item, const char* method, GVariant* parameters) {
    // The reply type is not checked, so any answer counts. An error, or no answer within 5000 ms,
    // gives a null reply and false.
    GVariant* reply = g_dbus_connection_call_sync(connection_, item.c_str(), "/StatusNotifierItem",
                                                  "org.kde.StatusNotifierItem", method, parameters, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (reply != nullptr) g_variant_unref(reply);
    return reply != nullptr;
  }
  // Reads one property of the item's StatusNotifierItem interface and unwraps the "(v)" reply. The
  // caller owns the returned value and must unref it. Returns null if the call fails.
  GVariant* ItemProperty(const std::string& item, const char* name) {
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, item.c_str(), "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.kde.StatusNotifierItem", name), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
        5000, nullptr, nullptr);
    if (reply == nullptr) return nullptr;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
  }
  // Asks the bus daemon whether the name has an owner. A failed call counts as not on the bus.
  bool NameOnBus(const std::string& name) {
    GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name.c_str()),
                                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    gboolean has = FALSE;
    if (reply != nullptr) {
      g_variant_get(reply, "(b)", &has);
      g_variant_unref(reply);
    }
    return has;
  }

 private:
  // Claims or releases the well-known watcher name. The reply, and the result code in it, are
  // ignored, so a failed claim is not reported here.
  void Name(bool own) {
    const char* method = own ? "RequestName" : "ReleaseName";
    GVariant* parameters = own ? g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u)
                               : g_variant_new("(s)", "org.kde.StatusNotifierWatcher");
    GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", method, parameters, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (reply != nullptr) g_variant_unref(reply);
  }
  // Handles the interface's only method, RegisterStatusNotifierItem, and records each
  // registration, duplicates included, in arrival order.
  static void Call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                   GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<Watcher*>(data);
    const gchar* service = nullptr;
    // "&s" borrows the string from parameters; push_back copies it into a std::string before the
    // invocation is answered.
    g_variant_get(parameters, "(&s)", &service);
    {
      std::lock_guard lock(self->mutex_);
      self->registrations_.push_back(service);
    }
    // A null value sends an empty reply, which matches the method's lack of out arguments.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  GMainContext* context_;
  GMainLoop* loop_;
  GDBusConnection* connection_;
  GDBusNodeInfo* info_;
  guint object_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> registrations_;
};

// One message the test window received. The defaulted == lets a whole vector be compared with one
// EXPECT_EQ.
struct Seen {
  win::UINT message;
  win::WPARAM wparam;
  win::LPARAM lparam;
  bool operator==(const Seen&) const = default;
};

class TrayOnBus : public testing::Test {
 protected:
  // One private bus serves every test in the suite. Setting DBUS_SESSION_BUS_ADDRESS points the
  // tray code's session-bus connection at it.
  static void SetUpTestSuite() {
    address_ = new std::string(StartPrivateBus());
    setenv("DBUS_SESSION_BUS_ADDRESS", address_->c_str(), 1);
  }
  void SetUp() override {
    ASSERT_FALSE(address_->empty());
    win::WNDCLASSW cls;
    cls.lpszClassName = L"TrayTestWindow";
    cls.lpfnWndProc = [this](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
      // Records both the icon's callback message and WM_SYSCOMMAND, so seen_ counts either kind.
      if (m == kTrayMessage || m == ui::WM_SYSCOMMAND) seen_.push_back({m, w, l});
      return win::DefWindowProcW(h, m, w, l);
    };
    win::RegisterClassW(cls);
    hwnd_ = win::CreateWindowExW(0, L"TrayTestWindow", L"", 0);
    ASSERT_NE(hwnd_, nullptr);
  }
  void TearDown() override {
    win::DestroyWindow(hwnd_);
    win::UnregisterClassW(L"TrayTestWindow");
  }
  // Serves this thread's messages until `count` tray messages came or 10 s passed.
  bool WaitForMessages(size_t count) {
    return test_support::WaitUntil([&] {
      win::MSG msg;
      while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessageW(&msg);
      return seen_.size() >= count;
    }, std::chrono::seconds(10));
  }
  // The item's bus name comes from hWnd and uID, which is why the tests call TrayItemBusName with
  // uID 0.
  ui::NOTIFYICONDATAW Data() {
    ui::NOTIFYICONDATAW data;
    data.hWnd = hwnd_;
    data.uID = 0;
    data.uFlags = ui::NIF_MESSAGE | ui::NIF_ICON | ui::NIF_TIP;
    data.uCallbackMessage = kTrayMessage;
    // 2 by 1 pixels, one ARGB value per pixel, so the item should publish 2 × 4 = 8 bytes.
    auto icon = std::make_shared<ui::IconImage>();
    icon->width = 2;
    icon->height = 1;
    icon->argb = {0xFF102030u, 0x80FFFFFFu};
    data.hIcon = icon;
    // Copies at most 127 wide characters.
    std::wcsncpy(data.szTip, L"帕沃洛游戏盒子", 127);
    return data;
  }

  static std::string* address_;
  win::HWND hwnd_ = nullptr;
  std::vector<Seen> seen_;
};
std::string* TrayOnBus::address_ = nullptr;

TEST_F(TrayOnBus, ItemRegistersShowsItsTipAndIconAndTurnsClicksIntoMouseMessages) {
  Watcher watcher(*address_);
  watcher.Appear();
  const ui::NOTIFYICONDATAW data = Data();
  ASSERT_TRUE(ui::Shell_NotifyIconW(ui::NIM_ADD, &data));
  // A second NIM_ADD for the same window and uID fails while the icon exists.
  EXPECT_FALSE(ui::Shell_NotifyIconW(ui::NIM_ADD, &data));  // already there
  const std::string item = ui::TrayItemBusName(hwnd_, 0);
  ASSERT_TRUE(test_support::WaitUntil([&] { return !watcher.Registrations().empty(); }, std::chrono::seconds(10)));
  EXPECT_EQ(watcher.Registrations().front(), item);

  GVariant* tip = watcher.ItemProperty(item, "ToolTip");
  ASSERT_NE(tip, nullptr);
  const gchar* title = nullptr;
  // Field 2 of the ToolTip structure (icon name, pixmaps, title, description) is the title; the
  // wide tip must come back as the same UTF-8 text.
  g_variant_get_child(tip, 2, "&s", &title);
  EXPECT_STREQ(title, "帕沃洛游戏盒子");
  g_variant_unref(tip);
  GVariant* pixmaps = watcher.ItemProperty(item, "IconPixmap");
  ASSERT_NE(pixmaps, nullptr);
  ASSERT_EQ(g_variant_n_children(pixmaps), 1u);
  GVariant* first = g_variant_get_child_value(pixmaps, 0);
  gint w = 0, h = 0;
  GVariant* bytes = nullptr;
  g_variant_get(first, "(ii@ay)", &w, &h, &bytes);
  gsize n = 0;
  // The element size is 1 because the pixmap data is a byte array.
  const auto* argb = static_cast<const guchar*>(g_variant_get_fixed_array(bytes, &n, 1));
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);
  ASSERT_EQ(n, 8u);
  // Each ARGB value is sent with its most significant byte first: 0xFF102030 becomes FF 10 20 30
  // and 0x80FFFFFF becomes 80 FF FF FF.
  EXPECT_EQ(std::vector<guchar>(argb, argb + 8), (std::vector<guchar>{0xFF, 0x10, 0x20, 0x30, 0x80, 0xFF, 0xFF, 0xFF}));
  g_variant_unref(bytes);
  g_variant_unref(first);
  g_variant_unref(pixmaps);

  // The calls are synchronous, so the item sees them in this order.
  EXPECT_TRUE(watcher.CallItem(item, "ContextMenu", g_variant_new("(ii)", 300, 400)));
  EXPECT_TRUE(watcher.CallItem(item, "Activate", g_variant_new("(ii)", 10, 20)));
  EXPECT_TRUE(watcher.CallItem(item, "SecondaryActivate", g_variant_new("(ii)", 11, 21)));
  EXPECT_TRUE(watcher.CallItem(item, "Scroll", g_variant_new("(is)", 120, "vertical")));
  // ContextMenu yields a right press and release, Activate a left double click, SecondaryActivate
  // a left press and release, and Scroll a wheel message: 6 messages in all. They reach the window
  // only once this thread dispatches its queue.
  ASSERT_TRUE(WaitForMessages(6));
  EXPECT_EQ(seen_, (std::vector<Seen>{{kTrayMessage, 0, ui::WM_RBUTTONDOWN},
                                      {kTrayMessage, 0, ui::WM_RBUTTONUP},
                                      {kTrayMessage, 0, ui::WM_LBUTTONDBLCLK},
                                      {kTrayMessage, 0, ui::WM_LBUTTONDOWN},
                                      {kTrayMessage, 0, ui::WM_LBUTTONUP},
                                      {kTrayMessage, 0, ui::WM_MOUSEWHEEL}}));
  // Scroll carries no coordinates, so the cursor position stays at SecondaryActivate's (11, 21).
  EXPECT_EQ(ui::GetTrayCursorPos().x, 11);
  EXPECT_EQ(ui::GetTrayCursorPos().y, 21);

  // After a successful delete, a second delete fails and so does a modify of the removed icon. The
  // item's bus name must then leave the bus.
  ASSERT_TRUE(ui::Shell_NotifyIconW(ui::NIM_DELETE, &data));
  EXPECT_FALSE(ui::Shell_NotifyIconW(ui::NIM_DELETE, &data));
  EXPECT_FALSE(ui::Shell_NotifyIconW(ui::NIM_MODIFY, &data));
  EXPECT_TRUE(test_support::WaitUntil([&] { return !watcher.NameOnBus(item); }, std::chrono::seconds(10)));
}

TEST_F(TrayOnBus, WithoutAWatcherTheIconWaitsAndRegistersWhenOneAppearsOrComesBack) {
  Watcher watcher(*address_);
  const ui::NOTIFYICONDATAW data = Data();
  // NIM_ADD succeeds without a notification area. The item still claims its bus name, but nothing
  // records a registration until the watcher name appears.
  ASSERT_TRUE(ui::Shell_NotifyIconW(ui::NIM_ADD, &data));  // no notification area: still fine
  const std::string item = ui::TrayItemBusName(hwnd_, 0);
  ASSERT_TRUE(test_support::WaitUntil([&] { return watcher.NameOnBus(item); }, std::chrono::seconds(10)));
  EXPECT_TRUE(watcher.Registrations().empty());
  watcher.Appear();
  ASSERT_TRUE(test_support::WaitUntil([&] { return watcher.Registrations().size() == 1; }, std::chrono::seconds(10)));
  watcher.Vanish();
  // Leaves a gap between releasing the watcher name and claiming it again.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  watcher.Appear();  // the desktop's panel restarted
  ASSERT_TRUE(test_support::WaitUntil([&] { return watcher.Registrations().size() == 2; }, std::chrono::seconds(10)));
  // Registrations holds {item, item}: the item registered exactly once for each time the watcher
  // appeared.
  EXPECT_EQ(watcher.Registrations(), (std::vector<std::string>{item, item}));
  ASSERT_TRUE(ui::Shell_NotifyIconW(ui::NIM_DELETE, &data));
}

// The main window's handling of the icon's mouse messages.
class TrayNotify : public testing::Test {
 protected:
  void SetUp() override {
    win::WNDCLASSW cls;
    cls.lpszClassName = L"TrayNotifyWindow";
    cls.lpfnWndProc = [this](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
      // Records WM_SYSCOMMAND as "restore" and handles it without DefWindowProcW, so the log shows
      // what OnNotify asked for.
      if (m == ui::WM_SYSCOMMAND) {
        log_.push_back("restore");
        win::ShowWindow(h, win::SW_RESTORE);
        return 0;
      }
      if (m == win::WM_ACTIVATE) log_.push_back("foreground");
      if (m == win::WM_SHOWWINDOW) log_.push_back(w != 0 ? "shown" : "hidden");
      return win::DefWindowProcW(h, m, w, l);
    };
    win::RegisterClassW(cls);
    tray_.window = win::CreateWindowExW(0, L"TrayNotifyWindow", L"", 0);
  }
  void TearDown() override {
    win::DestroyWindow(tray_.window);
    win::UnregisterClassW(L"TrayNotifyWindow");
  }
  TrayIcon tray_;
  std::vector<std::string> log_;
};

struct NotifyCase {
  const char* name;
  // Otherwise a ShowWindow command used to set the window's state before the message.
  int show_first;  // -1: hidden
  win::UINT mouse_message;
  // The value OnNotify must return: 0 for a message it handles, 1 for one it passes over.
  int result;
  std::vector<std::string> log;
};

TEST_F(TrayNotify, EachMouseMessageDoesWhatTheWindowNeeds) {
  const NotifyCase cases[] = {
      {"double click on a minimised window restores it", win::SW_MINIMIZE, ui::WM_LBUTTONDBLCLK, 0, {"restore"}},
      {"double click on a hidden window", -1, ui::WM_LBUTTONDBLCLK, 0, {"foreground", "shown"}},
      {"click shows", -1, ui::WM_LBUTTONUP, 0, {"shown"}},
      {"button down shows", -1, ui::WM_LBUTTONDOWN, 0, {"shown"}},
      {"move is not handled", -1, ui::WM_MOUSEMOVE, 1, {}},
      {"right button down is not handled", -1, ui::WM_RBUTTONDOWN, 1, {}},
  };
  for (const NotifyCase& c : cases) {
    // The log is cleared after the window's state is set, so it holds only what OnNotify caused.
    win::ShowWindow(tray_.window, c.show_first >= 0 ? c.show_first : win::SW_HIDE);
    log_.clear();
    EXPECT_EQ(tray_.OnNotify(0, c.mouse_message), c.result) << c.name;
    EXPECT_EQ(log_, c.log) << c.name;
    // Besides logging "restore", a minimised window must really be restored.
    if (c.show_first == win::SW_MINIMIZE) {
      EXPECT_FALSE(win::IsIconic(tray_.window)) << c.name;
    }
  }
}

TEST_F(TrayNotify, RightClickOpensTheMenuAboveAndLeftOfThePointer) {
  std::vector<std::pair<win::HWND, ui::Point>> opened;
  // The menu opener is replaced, so the test records where the menu would open instead of showing
  // it.
  tray_.SetMenuOpener([&](win::HWND owner, ui::Point at) { opened.push_back({owner, at}); });
  EXPECT_EQ(tray_.OnNotify(0, ui::WM_RBUTTONUP), 0);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].first, tray_.window);
  const ui::Point pointer = ui::GetTrayCursorPos();
  // The menu opens 50 to the left of and 75 above the pointer: a pointer at (300, 400) gives (250,
  // 325).
  EXPECT_EQ(opened[0].second.x, pointer.x - 50);
  EXPECT_EQ(opened[0].second.y, pointer.y - 75);
  // The owner window must also end up in the foreground.
  EXPECT_EQ(win::GetForegroundWindow(), tray_.window);
}

}  // namespace
}  // namespace client_ui
