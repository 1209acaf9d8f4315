// Numeric codes with a short text for the outside platform program's window, by WM_COPYDATA.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/window_types.h"

namespace foundation {

class TesselIpc {
 public:
  static constexpr std::size_t kInitialCapacity = 1024;
  static constexpr win::UINT kSendTimeoutMs = 30000;

  TesselIpc();
  TesselIpc(const TesselIpc&) = delete;
  TesselIpc& operator=(const TesselIpc&) = delete;

  // Sends WM_COPYDATA to the peer window: wParam the own window, dwData the code, the data
  // the narrow text with its NUL. Waits at most 30 s and gives up at once on a hung peer.
  // True when the send succeeded; false without a peer window or when the buffer cannot
  // hold the text. One send runs at a time.
  bool Send(win::UINT code, const std::string& text);

  void SetPeerWindow(win::HWND window);
  void SetOwnWindow(win::HWND window);
  win::HWND peer_window() const;
  win::HWND own_window() const;
  std::size_t capacity() const;

 private:
  mutable std::mutex lock_;
  win::HWND peer_window_ = nullptr;
  win::HWND own_window_ = nullptr;
  std::vector<char> buffer_;
};

}  // namespace foundation
