// A stand-in for the main window of the page views: it records every message it is sent or
// posted, with copies of the texts its pointers name, and answers the script questions from
// values a test sets.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/main_window_messages.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"

namespace browser_test {

// One recorded message: the three raw values, plus copies of any texts they pointed at, taken
// while those pointers were still valid.
struct Message {
  win::UINT message = 0;
  win::WPARAM wparam = 0;
  win::LPARAM lparam = 0;
  std::string text_w;  // the text wParam pointed at (std::string*)
  std::string text_l;  // the text lParam pointed at (std::string*, or the title of WM_SETTEXT)
};

// Records what a main window is sent and answers the script questions.
class MessageRecorder {
 public:
  // Copies out, under the lock, every recorded message with that number, oldest first.
  std::vector<Message> Messages(win::UINT number) const {
    std::lock_guard lock(mutex_);
    std::vector<Message> found;
    for (const auto& m : messages_)
      if (m.message == number) found.push_back(m);
    return found;
  }
  // Count and Last both build on Messages, so each call takes its own fresh copy of the matching
  // records.
  int Count(win::UINT number) const { return static_cast<int>(Messages(number).size()); }
  std::optional<Message> Last(win::UINT number) const {
    auto found = Messages(number);
    if (found.empty()) return std::nullopt;
    return found.back();
  }

  // Answers of the script questions.
  bool is_login = false;
  // Values that the script queries read back through Handle; a test sets them before the page
  // asks.
  std::string this_user;
  int game_status = 0;
  std::vector<int> installed;
  std::map<int, bool> game_installed;
  std::map<int, std::wstring> game_names;

  // Records the message and, for each query message, writes the matching answer through the
  // pointer carried in wParam. Every message gets 1 back.
  win::LRESULT Handle(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
    Message m{message, wparam, lparam, {}, {}};
    switch (message) {
      case foundation::WM_PAGE_CHANGE_TAB:
        // These pointers are valid only during the call, so the texts are copied now rather than
        // when a test reads the record.
        m.text_w = *reinterpret_cast<const std::string*>(wparam);
        m.text_l = *reinterpret_cast<const std::string*>(lparam);
        break;
      case foundation::WM_OPEN_IN_MAIN_BROWSER:
        m.text_l = *reinterpret_cast<const std::string*>(lparam);
        break;
      case foundation::WM_BROWSER_LOADING:
        m.text_w = *reinterpret_cast<const std::string*>(wparam);
        break;
      case foundation::WM_RUN_OR_INSTALL_GAME:
        // The address is an owned copy: the receiver frees it.
        if (lparam) {
          auto* address = reinterpret_cast<std::string*>(lparam);
          m.text_l = *address;
          // Recording takes ownership of the copy; without this delete, each served install or
          // start request would leak its address.
          delete address;
        }
        break;
      // The wide title is encoded to UTF-8 by hand, one unit at a time.
      case win::WM_SETTEXT: {
        const auto* title = reinterpret_cast<const wchar_t*>(lparam);
        std::string utf8;
        for (; title && *title; ++title) {
          const auto c = static_cast<unsigned>(*title);
          if (c < 0x80) {
            utf8 += static_cast<char>(c);
          } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
          } else {
            // Otherwise it takes three bytes: 0x4E2D gives 0xE4 0xB8 0xAD.
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
          }
        }
        m.text_l = utf8;
        break;
      }
      case foundation::WM_QUERY_IS_LOGIN:
        *reinterpret_cast<bool*>(wparam) = is_login;
        break;
      case foundation::WM_QUERY_THIS_USER:
        *reinterpret_cast<std::string*>(wparam) = this_user;
        break;
      case foundation::WM_QUERY_GAME_STATUS:
        *reinterpret_cast<int*>(wparam) = game_status;
        break;
      case foundation::WM_QUERY_ALL_INSTALLED:
        *reinterpret_cast<std::vector<int>*>(wparam) = installed;
        break;
      // operator[] answers false for an id that was never set, and adds that id to the map.
      case foundation::WM_QUERY_GAME_INSTALLED:
        *reinterpret_cast<bool*>(wparam) = game_installed[static_cast<int>(lparam)];
        break;
      case foundation::WM_QUERY_GAME_NAME:
        // For an unknown id the caller's string is left as it was.
        if (auto name = game_names.find(static_cast<int>(lparam)); name != game_names.end())
          *reinterpret_cast<std::wstring*>(wparam) = name->second;
        break;
      default:
        break;
    }
    // The mutex guards only the record list; the answer fields above are read without it.
    std::lock_guard lock(mutex_);
    messages_.push_back(m);
    return 1;
  }

 private:
  // Mutable so that the const readers can lock it.
  mutable std::mutex mutex_;
  std::vector<Message> messages_;
};

// Creates a window of the given class whose procedure forwards each message to Handle of the
// object kept in the window's user data.
class MainWindowStandIn : public MessageRecorder {
 public:
  explicit MainWindowStandIn(const wchar_t* class_name = foundation::kMainWindowClassName) {
    win::WNDCLASSW window_class;
    window_class.lpszClassName = class_name;
    // A lambda with no capture converts to a plain window procedure; it finds its object through
    // the window's user data.
    window_class.lpfnWndProc = [](win::HWND hwnd, win::UINT message, win::WPARAM wparam,
                                  win::LPARAM lparam) -> win::LRESULT {
      auto* self = reinterpret_cast<MainWindowStandIn*>(win::GetWindowLongPtrW(hwnd, win::GWLP_USERDATA));
      // Messages that arrive before the pointer is stored, such as those sent during creation, get
      // default handling and are not recorded.
      if (!self) return win::DefWindowProcW(hwnd, message, wparam, lparam);
      return self->Handle(message, wparam, lparam);
    };
    win::RegisterClassW(window_class);
    hwnd = win::CreateWindowExW(win::WS_EX_PUBLISHED, class_name, L"stand-in", 0);
    win::SetWindowLongPtrW(hwnd, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
  }
  ~MainWindowStandIn() {
    // The pointer is cleared first, so messages sent while the window is being destroyed take the
    // default path instead of reaching this object mid-destruction.
    win::SetWindowLongPtrW(hwnd, win::GWLP_USERDATA, 0);
    win::DestroyWindow(hwnd);
  }

  win::HWND hwnd = nullptr;

};


}  // namespace browser_test
