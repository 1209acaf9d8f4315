/*
 * Writes two desktop launchers for a game: a .url Internet shortcut in the ANSI code page and a
 * .desktop entry in UTF-8. Both open the client's rungame URL with the game id.
 * CreateDesktopShortcut checks the name and the desktop folder, then writes the .url, then writes
 * the entry and marks it executable.
 */
#include "installers/common/desktop_shortcut.h"

#include <sys/stat.h>

#include "foundation/file_helpers.h"
#include "foundation/program_paths.h"
#include "foundation/text_conversions.h"
#include "platform/win/desktop_entry_text.h"
#include "platform/win/file_system.h"
#include "platform/win/paths.h"

namespace installers {
namespace {

bool IsPlainFileName(const std::wstring& name) {
  // Empty names and names made only of dots, such as "." or "..", are rejected, since they would
  // name the desktop folder or its parent.
  if (name.empty() || name.find_first_not_of(L'.') == std::wstring::npos) return false;
  return name.find_first_of(L"\\/:*?\"<>|") == std::wstring::npos;
}

// A value of a desktop entry key: no line breaks, backslashes escaped.
std::string EntryValue(const std::string& text) {
  std::string value;
  for (char c : text) {
    if (c == '\n' || c == '\r') continue;
    // A backslash is doubled, since desktop entry values read it as an escape: a\b is written as
    // a\\b.
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

}  // namespace

std::wstring GameUrl(const std::wstring& game_id) { return L"tesselclient://rungame/?id=" + game_id; }

std::string InternetShortcutText(const std::wstring& game_id, const std::wstring& icon_file) {
  std::string text;
  for (const std::wstring& line : {std::wstring(L"[InternetShortcut]"), std::wstring(L"IconIndex=0"),
                                   L"URL=" + GameUrl(game_id), L"IconFile=" + icon_file})
    text += foundation::WideToAnsi(line) + "\r\n";
  return text;
}

std::string DesktopEntryText(const std::wstring& short_name, const std::wstring& game_id,
                             const std::wstring& icon_file) {
  std::string icon;
  // The icon path is converted to host form; when it cannot be converted, the Icon key is left
  // out.
  if (const auto host = win::ToHostPath(icon_file)) icon = host->string();
  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  text += "Name=" + EntryValue(foundation::WideToUtf8(short_name)) + "\n";
  text += "Exec=xdg-open " + win::QuotedExecArgument(foundation::WideToUtf8(GameUrl(game_id))) + "\n";
  if (!icon.empty()) text += "Icon=" + EntryValue(icon) + "\n";
  text += "Terminal=false\n";
  return text;
}

bool CreateDesktopShortcut(const std::wstring& short_name, const std::wstring& game_id,
                           const std::wstring& icon_file) {
  if (!IsPlainFileName(short_name)) return false;
  const std::wstring desktop = foundation::GetDesktopFolder();
  // An empty or one-character desktop path is refused, as is one that is not an existing folder.
  if (desktop.size() <= 1 || !win::IsExistingFolder(desktop)) return false;
  const std::wstring url_file = desktop + short_name + L".url";
  if (!foundation::WriteStringToFile(foundation::WideToAnsi(url_file),
                                     InternetShortcutText(game_id, icon_file)))
    return false;
  const std::wstring entry_file = desktop + short_name + L".desktop";
  if (foundation::WriteStringToFile(foundation::WideToAnsi(entry_file),
                                    DesktopEntryText(short_name, game_id, icon_file))) {
    // Desktops start only entries marked executable.
    if (const auto host = win::ToHostPath(entry_file)) ::chmod(host->c_str(), 0755);
  }
  // True once the .url is written, even when the .desktop entry could not be written or made
  // executable.
  return true;
}

}  // namespace installers
