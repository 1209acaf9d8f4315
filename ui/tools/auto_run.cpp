/*
 * Keeps two start-with-the-session records in step: a Run value in the current user's registry and
 * an XDG autostart desktop entry. SetAutoRun writes or removes both. RemoveRunEntries deletes
 * every Run value whose data contains this program's file name, then removes the entry. The
 * entry's location comes from AutostartEntryPath, under XDG_CONFIG_HOME or HOME/.config, named
 * after the program file.
 */
#include "ui/tools/auto_run.h"

#include <glog/logging.h>

#include <cstdlib>
#include <system_error>
#include <vector>

#include "foundation/program_paths.h"
#include "foundation/text_conversions.h"
#include "platform/win/atomic_file.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"

namespace client_ui {
namespace {

constexpr wchar_t kAutorunSwitch[] = L" --autorun";

std::filesystem::path ConfigHome() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored; if HOME is also unset, the result is the relative path
  // .config.
  if (config != nullptr && config[0] == '/') return config;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home == nullptr ? "" : home) / ".config";
}

// A desktop-entry Exec argument: quoted, with its reserved characters escaped.
std::string QuoteExecArgument(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '\\') {
      // Example: the path /opt/a b$c becomes "/opt/a b\\$c", and each backslash in the path
      // becomes four in the file.
      quoted += "\\\\\\\\";  // escaped for the argument, then for the string value
    } else if (c == '"' || c == '`' || c == '$') {
      quoted += "\\\\";
      quoted += c;
    } else if (c == '%') {
      // Exec field codes begin with %, so a literal % is doubled.
      quoted += "%%";
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

bool WriteAutostartEntry(const std::wstring& programPath) {
  const auto host = win::ToHostPath(programPath);
  // A program path with no host path gives no entry and a false result.
  if (!host) return false;
  const std::string name = foundation::WideToUtf8(foundation::GetProgramFileName(false));
  std::string entry = "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" +
                      QuoteExecArgument(host->string()) + " --autorun\nTerminal=false\n" +
                      "X-GNOME-Autostart-enabled=true\n";
  const std::filesystem::path path = AutostartEntryPath();
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  // The entry is written atomically with mode 0644, so no half-written file can be left; a failure
  // to create the directory counts as a failure too.
  if (error || !win::WriteFileAtomically(path, entry, 0644)) {
    LOG(ERROR) << "Cannot write the autostart entry " << path;
    return false;
  }
  return true;
}

bool RemoveAutostartEntry() {
  std::error_code error;
  // Removing a missing entry does not set error, so it counts as success.
  std::filesystem::remove(AutostartEntryPath(), error);
  if (error) {
    LOG(ERROR) << "Cannot remove the autostart entry " << AutostartEntryPath() << ": "
               << error.message();
    return false;
  }
  return true;
}

}  // namespace

std::filesystem::path AutostartEntryPath() {
  return ConfigHome() / "autostart" /
         (foundation::WideToUtf8(foundation::GetProgramFileName(false)) + ".desktop");
}

bool SetAutoRun(bool on) {
  win::HKEY key = nullptr;
  if (win::RegCreateKeyExW(win::HKEY_CURRENT_USER, kRunKey, 0, nullptr,
                           win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS, nullptr, &key,
                           nullptr) != win::ERROR_SUCCESS) {
    LOG(ERROR) << "Cannot open the Run key";
    return false;
  }
  win::UniqueHKey holder(key);
  if (!on) {
    // Both removals are attempted, and true only if the value delete and the entry removal both
    // succeed.
    const bool deleted = win::RegDeleteValueW(key, kRunValueName) == win::ERROR_SUCCESS;
    const bool removed = RemoveAutostartEntry();
    return deleted && removed;
  }
  std::wstring program = foundation::GetProgramPathW();
  // An empty path, or one longer than 260 characters, is refused before anything is written.
  if (program.empty() || program.size() > 260) {
    LOG(ERROR) << "Cannot read the program path for the Run value";
    return false;
  }
  const std::wstring data = program + kAutorunSwitch;
  // The byte count includes the terminating null, as REG_SZ requires; a 20-character string gives
  // 42 bytes.
  const auto size = static_cast<win::DWORD>((data.size() + 1) * sizeof(wchar_t));
  if (win::RegSetValueExW(key, kRunValueName, 0, win::REG_SZ,
                          reinterpret_cast<const win::BYTE*>(data.c_str()), size) != win::ERROR_SUCCESS) {
    LOG(ERROR) << "Cannot write the Run value";
    return false;
  }
  // The desktop entry is written only after the registry value has succeeded.
  return WriteAutostartEntry(program);
}

void RemoveRunEntries() {
  win::HKEY key = nullptr;
  if (win::RegOpenKeyExW(win::HKEY_CURRENT_USER, kRunKey, 0, win::KEY_ALL_ACCESS, &key) !=
      win::ERROR_SUCCESS) {
    // Even when the Run key cannot be opened, the autostart entry is still removed.
    RemoveAutostartEntry();
    return;
  }
  win::UniqueHKey holder(key);
  const std::wstring self = foundation::GetProgramFileName(true);
  std::vector<std::wstring> matching;
  for (win::DWORD index = 0;; ++index) {
    std::vector<wchar_t> name(16384);
    win::DWORD nameLength = static_cast<win::DWORD>(name.size());
    // Data longer than 259 characters does not fit, so the enumeration result is not success and
    // the value is skipped by the continue below.
    std::vector<wchar_t> data(260);
    win::DWORD dataSize = static_cast<win::DWORD>(data.size() * sizeof(wchar_t));
    win::DWORD type = 0;
    const win::LONG result = win::RegEnumValueW(key, index, name.data(), &nameLength, nullptr,
                                                &type, reinterpret_cast<win::BYTE*>(data.data()),
                                                &dataSize);
    if (result == win::ERROR_NO_MORE_ITEMS) break;
    if (result != win::ERROR_SUCCESS) continue;
    // wcsnlen stops at the buffer's end, so data without a terminating null is still read within
    // bounds.
    const std::wstring text(data.data(), wcsnlen(data.data(), data.size()));
    if (!self.empty() && text.find(self) != std::wstring::npos) {
      matching.emplace_back(name.data(), nameLength);
    }
  }
  // Names are collected first and deleted after the loop, because deleting during enumeration by
  // index would shift the values that follow and skip some.
  for (const std::wstring& name : matching) win::RegDeleteValueW(key, name.c_str());
  RemoveAutostartEntry();
}

}  // namespace client_ui
