// Windows across processes of the same user. A published window listens on a Unix socket
// (mode 0600) in the run folder, named "<class>.<pid>.<n>.sock" after its case-folded
// class; FindWindowW in another process lists those sockets and asks each for its class
// and title. Only values cross: numbered messages with integer wParam and lParam, and
// WM_COPYDATA with a copy of its bytes. A received message reaches the window on its owner
// thread like a send from another thread.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "platform/win/unix_socket.h"
#include "platform/win/window_registry.h"

namespace win::detail {

// The folder of the window sockets: $XDG_RUNTIME_DIR/parvolo, else <root>/run, where
// <root> is $PARVOLO_ROOT, else $XDG_DATA_HOME/parvolo, else ~/.local/share/parvolo.
// Created with mode 0700 when missing; empty (and logged) when it is not the user's private
// folder, and then no window is published or found.
std::string WindowSocketFolder();

// The file-name stem of a class: the case-folded UTF-8 name with bytes outside
// [a-z0-9_-] written as %XX, or "h" and a hash when that would be long.
std::string SocketStem(const std::wstring& class_name);

// Serves one published window; stopping it (destruction) joins the listener and removes
// the socket.
class RemotePublisher {
 public:
  // Null when the socket cannot be made; the window then stays local.
  static std::unique_ptr<RemotePublisher> Start(HWND hwnd, const std::wstring& class_name);
  ~RemotePublisher();
  RemotePublisher(const RemotePublisher&) = delete;
  RemotePublisher& operator=(const RemotePublisher&) = delete;

  const std::string& socket_path() const { return path_; }

 private:
  RemotePublisher(HWND hwnd, std::string path, UniqueFd listener, UniqueFd stop);
  void Listen();
  void Serve(int connection);

  HWND hwnd_;
  std::string path_;
  UniqueFd listener_;
  UniqueFd stop_;  // eventfd: readable once the publisher stops
  std::thread thread_;
};

// The newest published window of another process with that class and title (any title when
// null), or null. Sockets nobody listens on any more are removed.
HWND FindRemoteWindow(const std::wstring& class_name, const wchar_t* window_name);

bool RemoteIsWindow(const RemoteTarget& target);
// Waits like a send to another thread (serving sent messages unless SMTO_BLOCK); gives up
// at the deadline. WM_COPYDATA carries a copy of its bytes.
bool RemoteSend(const RemoteTarget& target, UINT message, WPARAM wparam, LPARAM lparam,
                UINT flags, Deadline deadline, LRESULT* result);
bool RemotePost(const RemoteTarget& target, UINT message, WPARAM wparam, LPARAM lparam);
bool RemoteShowWindow(const RemoteTarget& target, int show_command);
bool RemoteSetForeground(const RemoteTarget& target);

}  // namespace win::detail
