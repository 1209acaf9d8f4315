#include "platform/win/shell.h"

#include <glog/logging.h>

#include <cwctype>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/win/code_page.h"
#include "platform/win/paths.h"
#include "platform/win/process.h"

namespace win {
namespace {

std::mutex g_shell_lock;
std::shared_ptr<Shell> g_shell;  // guarded by g_shell_lock; empty means the XdgShell

bool IsSchemeChar(wchar_t c) {
  return (c < 0x80 && std::iswalnum(c)) || c == L'+' || c == L'-' || c == L'.';
}

}  // namespace

bool IsUrl(const std::wstring& text) {
  const size_t colon = text.find(L':');
  if (colon == std::wstring::npos || colon < 2) return false;
  if (!(text[0] < 0x80 && std::iswalpha(text[0]))) return false;
  for (size_t i = 1; i < colon; ++i) {
    if (!IsSchemeChar(text[i])) return false;
  }
  return true;
}

std::string ShellTargetToHost(const std::wstring& target) {
  if (!IsUrl(target)) {
    if (auto host = ToHostPath(target)) return host->string();
  }
  return EncodeCodePage(kCodePageUtf8, target);
}

bool XdgShell::Open(const std::wstring& target) {
  if (target.empty()) return false;
  const auto opener = FindOnPath("xdg-open");
  if (!opener) {
    LOG(WARNING) << "shell: cannot open " << ShellTargetToHost(target) << ": xdg-open is not installed";
    return false;
  }
  std::string host = ShellTargetToHost(target);
  auto process = SpawnProcess(*opener, {"xdg-open", host});
  if (!process) {
    LOG(WARNING) << "shell: cannot open " << host << ": xdg-open did not start";
    return false;
  }
  // The opener finishes on its own; its failure (no program for the target, a missing
  // file) is only known when it ends, so a watcher waits for it and logs it.
  try {
    std::thread([process = std::make_shared<ProcessHandle>(std::move(*process)), host = std::move(host)] {
      if (!process->Wait()) return;
      const std::optional<int> code = process->ExitCode();
      if (code && *code != 0)
        LOG(WARNING) << "shell: xdg-open could not open " << host << ": exit code " << *code
                     << (*code == 3 ? " (no program here opens it)" : *code == 2 ? " (it does not exist)" : "");
    }).detach();
  } catch (const std::system_error&) {
    // No thread: the handle's destructor leaves the opener to finish unwatched.
  }
  return true;
}

std::shared_ptr<Shell> GetShell() {
  std::lock_guard lock(g_shell_lock);
  if (!g_shell) g_shell = std::make_shared<XdgShell>();
  return g_shell;
}

std::shared_ptr<Shell> SetShell(std::shared_ptr<Shell> shell) {
  std::lock_guard lock(g_shell_lock);
  std::shared_ptr<Shell> previous = g_shell ? g_shell : std::make_shared<XdgShell>();
  g_shell = std::move(shell);
  return previous;
}

}  // namespace win
