#include "platform/win/remote_window.h"

namespace win::detail {

std::unique_ptr<RemotePublisher> RemotePublisher::Start(HWND, const std::wstring&) {
  return nullptr;
}
RemotePublisher::~RemotePublisher() = default;
HWND FindRemoteWindow(const std::wstring&, const wchar_t*) { return nullptr; }
bool RemoteIsWindow(const RemoteTarget&) { return false; }
bool RemoteSend(const RemoteTarget&, UINT, WPARAM, LPARAM, UINT, Deadline, LRESULT*) {
  return false;
}
bool RemotePost(const RemoteTarget&, UINT, WPARAM, LPARAM) { return false; }
bool RemoteShowWindow(const RemoteTarget&, int) { return false; }
bool RemoteSetForeground(const RemoteTarget&) { return false; }

}  // namespace win::detail
