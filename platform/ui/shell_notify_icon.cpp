/*
 * Shows Shell_NotifyIconW icons as StatusNotifierItem objects on the session bus. A singleton Tray
 * owns a private GLib context and the thread that runs it. Apply runs on the caller's thread,
 * edits items_ under mutex_, and queues Publish, Changed or Withdraw for the tray thread through
 * Invoke, so bus work for one item happens in call order. When the panel calls a method, the tray
 * thread posts the item's callback message to its window with the id as wParam and a mouse message
 * as lParam. It also records the pointer for GetTrayCursorPos.
 */
#include "platform/ui/shell_notify_icon.h"

#include <cairo.h>
#include <gio/gio.h>
#include <glog/logging.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ui/native_host.h"
#include "platform/ui/window_constants.h"
#include "platform/win/message_queue.h"

namespace ui {
namespace {

// Used both as the watcher's bus name and as its interface name in Register.
constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
constexpr char kItemInterface[] = "org.kde.StatusNotifierItem";
constexpr char kItemPath[] = "/StatusNotifierItem";

// Parsed once in the constructor; its single interface is exported for every item, and Property
// answers the properties listed here.
constexpr char kIntrospection[] = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

std::string ValidUtf8(const wchar_t* text) {
  std::string out;
  for (; text != nullptr && *text != L'\0'; ++text) {
    char buffer[8];
    const auto c = static_cast<gunichar>(*text);
    // Each character is converted on its own. Values that are not Unicode scalar values become
    // U+FFFD, because D-Bus strings must be valid UTF-8.
    out.append(buffer, static_cast<size_t>(g_unichar_to_utf8(g_unichar_validate(c) ? c : 0xFFFD, buffer)));
  }
  return out;
}

// One icon: its own connection to the session bus, its item object and bus name.
struct Item {
  win::HWND hwnd = nullptr;
  win::UINT id = 0;
  // Zero means no message is posted for clicks.
  win::UINT callback = 0;
  HICON icon;
  std::string tip;
  std::string bus_name;
  // Set on the tray thread by Publish and cleared by Withdraw; while it is null, the item is not
  // on the bus and Changed and Withdraw do nothing.
  GDBusConnection* connection = nullptr;
  guint object = 0;
  guint owner = 0;
  guint watch = 0;
  // Tells a watcher's return apart from its first appearance, for logging.
  bool watcher_seen = false;
};

using Key = std::pair<win::HWND, win::UINT>;

// Owns the icons keyed by window and id, plus the GLib thread that serves them on the bus. mutex_
// guards the icon data that callers write and the bus callbacks read; live_ belongs to the tray
// thread alone.
class Tray {
 public:
  static Tray& Instance() {
    static Tray tray;
    return tray;
  }

  bool Apply(win::DWORD message, const NOTIFYICONDATAW& data) {
    const Key key{data.hWnd, data.uID};
    std::lock_guard lock(mutex_);
    auto it = items_.find(key);
    switch (message) {
      case NIM_ADD: {
        // Adding a key that already exists fails, as does modifying or deleting an unknown key;
        // every other message returns false.
        if (it != items_.end()) return false;
        auto item = std::make_shared<Item>();
        item->hwnd = data.hWnd;
        item->id = data.uID;
        // Unique per process and never reused: for example, the second icon of process 4242 gets
        // org.kde.StatusNotifierItem-4242-2.
        item->bus_name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++serial_);
        Fill(*item, data);
        items_[key] = item;
        // The lambdas hold the shared_ptr, so an item erased from items_ stays alive until its
        // queued work has run.
        Invoke([this, item] { Publish(item); });
        return true;
      }
      case NIM_MODIFY: {
        if (it == items_.end()) return false;
        auto item = it->second;
        Fill(*item, data);
        Invoke([item] { Changed(item); });
        return true;
      }
      case NIM_DELETE: {
        if (it == items_.end()) return false;
        auto item = it->second;
        items_.erase(it);
        Invoke([item] { Withdraw(item); });
        return true;
      }
      default:
        return false;
    }
  }

  std::string BusName(const Key& key) {
    std::lock_guard lock(mutex_);
    auto it = items_.find(key);
    return it != items_.end() ? it->second->bus_name : std::string();
  }

  void SetPointer(int x, int y) {
    std::lock_guard lock(mutex_);
    pointer_ = {x, y};
    has_pointer_ = true;
  }
  // Reports false, leaving the point unchanged, until a panel call has supplied coordinates.
  bool Pointer(Point* point) {
    std::lock_guard lock(mutex_);
    *point = pointer_;
    return has_pointer_;
  }

  // Called on the tray thread with the item's data guarded by mutex_.
  GVariant* Property(const Item& item, const gchar* name) {
    std::lock_guard lock(mutex_);
    const std::string property = name;
    // Returns null for unknown names, which GetProperty turns into an unknown-property error.
    if (property == "Category") return g_variant_new_string("ApplicationStatus");
    if (property == "Id") return g_variant_new_string("parvolo");
    if (property == "Title") return g_variant_new_string(item.tip.c_str());
    if (property == "Status") return g_variant_new_string("Active");
    if (property == "WindowId") return g_variant_new_int32(0);
    // An empty icon name leaves hosts to use IconPixmap.
    if (property == "IconName") return g_variant_new_string("");
    if (property == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (property == "IconPixmap") return Pixmaps(item.icon);
    if (property == "ToolTip") {
      // Fields in order: icon name (empty), pixmaps, title (the tip), description (empty).
      return g_variant_new("(s@a(iiay)ss)", "", Pixmaps(item.icon), item.tip.c_str(), "");
    }
    return nullptr;
  }

 private:
  Tray() {
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    GError* error = nullptr;
    info_ = g_dbus_node_info_new_for_xml(kIntrospection, &error);
    if (error != nullptr) g_error_free(error);
    // The thread makes the context its thread default, so the connections, name owners and
    // watchers that Publish creates there dispatch their callbacks on this thread.
    thread_ = std::thread([this] {
      g_main_context_push_thread_default(context_);
      g_main_loop_run(loop_);
      g_main_context_pop_thread_default(context_);
    });
  }
  ~Tray() {
    {
      std::lock_guard lock(mutex_);
      // Withdrawals are queued before the quit task, and the queue runs in order, so they finish
      // before the loop stops.
      for (auto& [key, item] : items_) Invoke([item = item] { Withdraw(item); });
      items_.clear();
    }
    Invoke([this] { g_main_loop_quit(loop_); });
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
    if (info_ != nullptr) g_dbus_node_info_unref(info_);
  }

  // Runs `f` on the tray thread. The task goes through our own locked queue, so the hand-over
  // does not rest on GLib's internal locks alone; the GLib source only wakes the thread.
  template <class F>
  void Invoke(F f) {
    {
      std::lock_guard lock(tasks_mutex_);
      tasks_.emplace_back(std::move(f));
    }
    // Each call adds one source. One RunTasks may drain several tasks, and the later sources then
    // find the queue empty.
    g_main_context_invoke(
        context_,
        [](gpointer data) -> gboolean {
          static_cast<Tray*>(data)->RunTasks();
          return G_SOURCE_REMOVE;
        },
        this);
  }

  void RunTasks() {
    std::vector<std::function<void()>> tasks;
    {
      std::lock_guard lock(tasks_mutex_);
      // The swap lets tasks run without tasks_mutex_, so a task can itself call Invoke.
      tasks.swap(tasks_);
    }
    for (auto& task : tasks) task();
  }

  static void Fill(Item& item, const NOTIFYICONDATAW& data) {
    // Only the fields whose flags are set change, so NIM_MODIFY can update the tip alone.
    if (data.uFlags & NIF_MESSAGE) item.callback = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON) item.icon = data.hIcon;
    if (data.uFlags & NIF_TIP) {
      wchar_t tip[128];
      std::copy(std::begin(data.szTip), std::end(data.szTip), tip);
      // Forcing the last character to the terminator means at most 127 characters are read even if
      // szTip has none.
      tip[127] = L'\0';
      item.tip = ValidUtf8(tip);
    }
  }

  static GVariant* Pixmaps(const HICON& icon) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
    // A missing icon, or one whose pixel count disagrees with its size, yields an empty array.
    if (icon && icon->width > 0 && icon->height > 0 &&
        icon->argb.size() == static_cast<size_t>(icon->width) * static_cast<size_t>(icon->height)) {
      // ARGB32 in network byte order.
      std::vector<guchar> bytes;
      bytes.reserve(icon->argb.size() * 4);
      for (const std::uint32_t pixel : icon->argb) {
        // Pixel 0x80FF0000 becomes the bytes 80 FF 00 00.
        bytes.push_back(static_cast<guchar>(pixel >> 24));
        bytes.push_back(static_cast<guchar>(pixel >> 16));
        bytes.push_back(static_cast<guchar>(pixel >> 8));
        bytes.push_back(static_cast<guchar>(pixel));
      }
      GVariant* data = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1);
      g_variant_builder_add(&builder, "(ii@ay)", icon->width, icon->height, data);
    }
    return g_variant_builder_end(&builder);
  }

  static void Post(const Item& item, win::UINT mouse_message) {
    win::UINT callback = 0;
    {
      std::lock_guard lock(Instance().mutex_);
      // The callback is read under mutex_ because Apply can change it from another thread.
      callback = item.callback;
    }
    if (callback != 0) win::PostMessageW(item.hwnd, callback, item.id, static_cast<win::LPARAM>(mouse_message));
  }

  static void MethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                         GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    // The pointer stays valid because live_ holds the item while it is registered.
    auto* item = static_cast<Item*>(data);
    const std::string name = method;
    if (name == "Scroll") {
      gint delta = 0;
      const gchar* orientation = nullptr;
      g_variant_get(parameters, "(i&s)", &delta, &orientation);
      // Delta and orientation are read but not passed on, and the pointer is not updated for a
      // scroll.
      Post(*item, WM_MOUSEWHEEL);
    } else {
      gint x = 0;
      gint y = 0;
      g_variant_get(parameters, "(ii)", &x, &y);
      Instance().SetPointer(x, y);
      if (name == "Activate") {
        Post(*item, WM_LBUTTONDBLCLK);
      } else if (name == "SecondaryActivate") {
        Post(*item, WM_LBUTTONDOWN);
        Post(*item, WM_LBUTTONUP);
      } else if (name == "ContextMenu") {
        Post(*item, WM_RBUTTONDOWN);
        Post(*item, WM_RBUTTONUP);
      }
    }
    // Every method, known or not, is answered with an empty reply.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  static GVariant* GetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                               GError** error, gpointer data) {
    GVariant* value = Instance().Property(*static_cast<Item*>(data), property);
    if (value == nullptr) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    return value;
  }

  static void Register(Item& item) {
    // An asynchronous call with a 5000 ms timeout and no callback, so the watcher's reply or error
    // is ignored.
    g_dbus_connection_call(item.connection, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                           g_variant_new("(s)", item.bus_name.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                           nullptr, nullptr, nullptr);
  }

  static void WatcherAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
    auto* item = static_cast<Item*>(data);
    if (item->watcher_seen) LOG(INFO) << "tray: the notification area came back; the icon is registered again";
    item->watcher_seen = true;
    // Registers again on every appearance, because a watcher that returns does not know the items
    // registered before.
    Register(*item);
  }

  static void WatcherVanished(GDBusConnection*, const gchar*, gpointer data) {
    auto* item = static_cast<Item*>(data);
    // Shared by all items, so the missing-notification-area message is logged at most once per
    // process; losing a watcher that was seen is logged each time.
    static std::atomic<bool> said{false};
    if (!item->watcher_seen && !said.exchange(true)) {
      LOG(INFO) << "tray: the desktop has no notification area (no " << kWatcherName
                << " on the session bus); the tray icon is not shown";
    } else if (item->watcher_seen) {
      LOG(INFO) << "tray: the notification area went away; the icon waits for it";
    }
  }

  // Every item exports the same object path, so each gets its own connection and unique name
  // rather than sharing one.
  void Publish(const std::shared_ptr<Item>& item) {
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (address != nullptr) {
      item->connection = g_dbus_connection_new_for_address_sync(
          address, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                     G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, &error);
      g_free(address);
    }
    if (item->connection == nullptr) {
      static std::atomic<bool> said{false};
      if (!said.exchange(true)) {
        LOG(INFO) << "tray: no session bus (" << (error != nullptr ? error->message : "unknown")
                  << "); the tray icon is not shown";
      }
      // The connection stays null, so later Changed and Withdraw calls for this item do nothing.
      if (error != nullptr) g_error_free(error);
      return;
    }
    static const GDBusInterfaceVTable vtable{&MethodCall, &GetProperty, nullptr, {}};
    item->object = g_dbus_connection_register_object(item->connection, kItemPath, info_->interfaces[0], &vtable,
                                                     item.get(), nullptr, nullptr);
    item->owner = g_bus_own_name_on_connection(item->connection, item->bus_name.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                               nullptr, nullptr, nullptr, nullptr);
    item->watch = g_bus_watch_name_on_connection(item->connection, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                 &WatcherAppeared, &WatcherVanished, item.get(), nullptr);
    // Keeps the item alive while GDBus holds its raw pointer as user data, even after Apply erases
    // it from items_.
    live_[item.get()] = item;
  }

  static void Changed(const std::shared_ptr<Item>& item) {
    if (item->connection == nullptr) return;
    // All three signals are sent whatever changed, so hosts read the properties again.
    for (const char* signal : {"NewIcon", "NewToolTip", "NewTitle"}) {
      g_dbus_connection_emit_signal(item->connection, nullptr, kItemPath, kItemInterface, signal, nullptr, nullptr);
    }
  }

  static void Withdraw(const std::shared_ptr<Item>& item) {
    if (item->connection == nullptr) return;
    g_bus_unwatch_name(item->watch);
    g_bus_unown_name(item->owner);
    g_dbus_connection_unregister_object(item->connection, item->object);
    // Flushes before closing so the unregistration and name release reach the bus.
    g_dbus_connection_flush_sync(item->connection, nullptr, nullptr);
    g_dbus_connection_close_sync(item->connection, nullptr, nullptr);
    g_object_unref(item->connection);
    item->connection = nullptr;
    // The caller's shared_ptr still holds the item, so erasing here cannot free it while this
    // runs.
    Instance().live_.erase(item.get());
  }

  std::mutex mutex_;
  std::map<Key, std::shared_ptr<Item>> items_;
  // Guarded by neither mutex; only tasks on the tray thread touch it.
  std::map<Item*, std::shared_ptr<Item>> live_;  // tray thread only: items on the bus
  std::mutex tasks_mutex_;
  std::vector<std::function<void()>> tasks_;  // for the tray thread, in order
  unsigned serial_ = 0;
  Point pointer_;
  bool has_pointer_ = false;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusNodeInfo* info_ = nullptr;
  std::thread thread_;
};

}  // namespace

// Reads a PNG into straight-alpha ARGB pixels; if cairo cannot load it, the HICON stays
// default-constructed.
HICON LoadIconFromPng(const std::filesystem::path& png) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(png.c_str());
  HICON icon;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(surface);
    auto image = std::make_shared<IconImage>();
    image->width = cairo_image_surface_get_width(surface);
    image->height = cairo_image_surface_get_height(surface);
    const bool alpha = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < image->height; ++y) {
      // Rows are read by stride because cairo may pad each row.
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
      for (int x = 0; x < image->width; ++x) {
        std::uint32_t p = row[x];
        // Formats without alpha get full opacity.
        if (!alpha) p |= 0xFF000000u;
        // Cairo's pixels are premultiplied; icons are not.
        const std::uint32_t a = p >> 24;
        if (a != 0 && a != 255) {
          // For example, alpha 128 with a premultiplied red of 64 gives 64 * 255 / 128 = 127; the
          // min keeps rounding from going past 255.
          auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, c * 255 / a); };
          p = (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
        }
        image->argb.push_back(p);
      }
    }
    icon = image;
  }
  cairo_surface_destroy(surface);
  return icon;
}

bool Shell_NotifyIconW(win::DWORD message, const NOTIFYICONDATAW* data) {
  // A null pointer fails without touching the tray.
  if (data == nullptr) return false;
  return Tray::Instance().Apply(message, *data);
}

// The last coordinates an Activate, SecondaryActivate or ContextMenu call supplied; before any
// such call, a default Point.
Point GetTrayCursorPos() {
  Point point;
  Tray::Instance().Pointer(&point);
  return point;
}

// Empty when no icon has that window and id.
std::string TrayItemBusName(win::HWND hwnd, win::UINT id) { return Tray::Instance().BusName({hwnd, id}); }

}  // namespace ui
