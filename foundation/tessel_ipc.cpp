/*
 * Sends a numeric code with a NUL-terminated text to the peer window as WM_COPYDATA. One mutex
 * guards both window handles and the reusable buffer, so a send sees consistent values.
 */
#include "foundation/tessel_ipc.h"

#include <cstring>
#include <new>

#include "platform/win/message_queue.h"

namespace foundation {

TesselIpc::TesselIpc() : buffer_(kInitialCapacity) {}

bool TesselIpc::Send(win::UINT code, const std::string& text) {
  std::lock_guard guard(lock_);
  // The count includes the NUL, so an empty text still sends one byte.
  const std::size_t needed = text.size() + 1;
  // The buffer only grows, and capacity stays at the largest text sent.
  if (needed > buffer_.size()) {
    try {
      buffer_.resize(needed);
    } catch (const std::bad_alloc&) {
      // When allocation fails, the buffer is left unchanged.
      return false;
    }
  }
  std::memcpy(buffer_.data(), text.c_str(), needed);

  win::COPYDATASTRUCT copy;
  copy.dwData = code;
  copy.cbData = static_cast<win::DWORD>(needed);
  copy.lpData = buffer_.data();
  win::LRESULT result = 0;
  // The lock is held across this blocking call, so setters and getters wait for up to 30 s
  // meanwhile.
  return win::SendMessageTimeoutW(peer_window_, win::WM_COPYDATA,
                                  reinterpret_cast<win::WPARAM>(own_window_),
                                  reinterpret_cast<win::LPARAM>(&copy), win::SMTO_ABORTIFHUNG,
                                  kSendTimeoutMs, &result) != 0;
}

void TesselIpc::SetPeerWindow(win::HWND window) {
  std::lock_guard guard(lock_);
  peer_window_ = window;
}

void TesselIpc::SetOwnWindow(win::HWND window) {
  std::lock_guard guard(lock_);
  own_window_ = window;
}

win::HWND TesselIpc::peer_window() const {
  std::lock_guard guard(lock_);
  return peer_window_;
}

win::HWND TesselIpc::own_window() const {
  std::lock_guard guard(lock_);
  return own_window_;
}

std::size_t TesselIpc::capacity() const {
  std::lock_guard guard(lock_);
  return buffer_.size();
}

}  // namespace foundation
