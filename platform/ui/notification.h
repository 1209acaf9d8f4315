// Notifications that controls send to their window, and the input events controls receive.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/geometry.h"

namespace ui {

class Control;

using NotifyWParam = std::uint64_t;
using NotifyLParam = std::int64_t;

// Notification type names, as the windows compare them.
namespace notify {
inline constexpr wchar_t kClick[] = L"click";
inline constexpr wchar_t kSelectChanged[] = L"selectchanged";
inline constexpr wchar_t kWindowInit[] = L"windowinit";
inline constexpr wchar_t kSetFocus[] = L"setfocus";
inline constexpr wchar_t kKillFocus[] = L"killfocus";
inline constexpr wchar_t kReturn[] = L"return";
inline constexpr wchar_t kTextChanged[] = L"textchanged";
inline constexpr wchar_t kItemClick[] = L"itemclick";
inline constexpr wchar_t kItemSelect[] = L"itemselect";
inline constexpr wchar_t kMenu[] = L"menu";
inline constexpr wchar_t kValueChanged[] = L"valuechanged";
inline constexpr wchar_t kTimer[] = L"timer";
}  // namespace notify

struct Notification {
  std::wstring type;
  Control* sender = nullptr;
  Point point;  // cursor position when sent, client coordinates
  NotifyWParam wParam = 0;
  NotifyLParam lParam = 0;
};

// Receives a window's notifications.
class INotify {
 public:
  virtual ~INotify() = default;
  virtual void Notify(Notification& notification) = 0;
};

enum class EventType {
  kMouseEnter,
  kMouseLeave,
  kMouseMove,
  kButtonDown,
  kButtonUp,
  kDoubleClick,
  kContextMenu,
  kKeyDown,
  kChar,
  kSetFocus,
  kKillFocus,
  kTimer,
};

struct Event {
  EventType type = EventType::kMouseMove;
  Control* sender = nullptr;
  Point point;
  int key = 0;       // virtual key for kKeyDown, timer id for kTimer
  wchar_t ch = 0;    // character for kChar
};

// Virtual keys the controls know.
namespace vk {
inline constexpr int kBack = 0x08;
inline constexpr int kTab = 0x09;
inline constexpr int kReturn = 0x0D;
inline constexpr int kShift = 0x10;
inline constexpr int kEscape = 0x1B;
inline constexpr int kEnd = 0x23;
inline constexpr int kHome = 0x24;
inline constexpr int kLeft = 0x25;
inline constexpr int kUp = 0x26;
inline constexpr int kRight = 0x27;
inline constexpr int kDown = 0x28;
inline constexpr int kDelete = 0x2E;
inline constexpr int kF4 = 0x73;
}  // namespace vk

}  // namespace ui
