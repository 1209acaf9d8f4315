// The desktop shell: opening a URL, folder or document with the user's chosen program.
// The process-wide shell runs `xdg-open` with an argument vector; tests put a recorder in its
// place with SetShell.
#pragma once

#include <memory>
#include <string>

namespace win {

class Shell {
 public:
  virtual ~Shell() = default;
  // Opens a URL, or a folder or document given as a Windows path. True when the opener has
  // been started.
  virtual bool Open(const std::wstring& target) = 0;
};

// Runs "xdg-open <target>" (a Windows path mapped to its host path) without waiting for it;
// a watcher thread logs the opener's failure when it ends.
class XdgShell : public Shell {
 public:
  bool Open(const std::wstring& target) override;
};

// The process-wide shell (an XdgShell unless replaced).
std::shared_ptr<Shell> GetShell();
// Replaces the process-wide shell; nullptr puts the XdgShell back. Returns the previous one.
std::shared_ptr<Shell> SetShell(std::shared_ptr<Shell> shell);

// Whether a text is a URL ("scheme:" with a scheme of two or more characters, so that a
// drive letter is not one).
bool IsUrl(const std::wstring& text);

// The host form of a shell target: a URL as UTF-8, a Windows path as its host path.
std::string ShellTargetToHost(const std::wstring& target);

}  // namespace win
