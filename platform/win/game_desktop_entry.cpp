#include "platform/win/game_desktop_entry.h"

#include <sys/stat.h>

#include <cstdlib>
#include <sstream>
#include <system_error>

#include "platform/win/atomic_file.h"
#include "platform/win/desktop_entry_text.h"
#include "platform/win/desktop_scheme.h"

namespace win {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxUserDirsSize = 64 * 1024;

std::string EnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : value;
}

// The desktop folder that user-dirs.dirs names: XDG_DESKTOP_DIR="$HOME/..." or an absolute
// path; empty when the file names none.
std::string DesktopOfUserDirs(const std::string& home) {
  const std::string config = EnvironmentVariable("XDG_CONFIG_HOME");
  const fs::path file = (config.empty() ? fs::path(home) / ".config" : fs::path(config)) / "user-dirs.dirs";
  const auto text = ReadWholeFile(file, kMaxUserDirsSize);
  if (text.status != FileReadStatus::kOk) return {};
  std::istringstream lines(text.bytes);
  std::string line;
  std::string found;
  while (std::getline(lines, line)) {
    const std::string key = "XDG_DESKTOP_DIR=\"";
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
      value = home + value.substr(5);
    if (!value.empty() && value.front() == '/') found = value;  // the last line counts
  }
  return found;
}

bool WriteEntry(const fs::path& file, const std::string& text) {
  // Renamed over the name: a link or anything else under it is replaced, never followed. A
  // launcher is executable whatever the mode of the file it replaces.
  if (!WriteFileAtomically(file, text, 0755)) return false;
  ::chmod(file.c_str(), 0755);
  return true;
}

}  // namespace

std::optional<fs::path> UserDesktopFolder() {
  const std::string home = EnvironmentVariable("HOME");
  if (home.empty()) return std::nullopt;
  std::string desktop = DesktopOfUserDirs(home);
  if (desktop.empty()) desktop = home + "/Desktop";
  std::error_code error;
  const fs::path folder = fs::path(desktop).lexically_normal();
  if (!fs::is_directory(folder, error) || fs::equivalent(folder, home, error)) return std::nullopt;
  return folder;
}

std::string GameDesktopEntryName(int game_id) { return "parvolo-game-" + std::to_string(game_id) + ".desktop"; }

std::optional<std::string> GameDesktopEntry(const GameLauncher& launcher) {
  if (launcher.name.empty() || HasControlCharacter(launcher.name)) return std::nullopt;
  const std::string url = "tesselclient://rungame/?id=" + std::to_string(launcher.game_id);
  // A '%' in the program's path is written "%%" as the rules want, but GLib then looks for
  // the program under that name and refuses the entry: such a client is reached by its URL.
  const bool by_program = launcher.client && launcher.client->string().find('%') == std::string::npos;
  const std::string exec = by_program ? QuotedExecArgument(launcher.client->string()) + " " + QuotedExecArgument(url)
                                      : "xdg-open " + QuotedExecArgument(url);
  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  text += "Name=" + EscapedEntryValue(launcher.name) + "\n";
  text += "Exec=" + EscapedEntryValue(exec) + "\n";
  if (launcher.icon && !HasControlCharacter(launcher.icon->string()))
    text += "Icon=" + EscapedEntryValue(launcher.icon->string()) + "\n";
  text += "Terminal=false\nCategories=Game;\n";
  return text;
}

bool WriteGameDesktopEntries(const GameLauncher& launcher, std::string* failure) {
  const std::optional<std::string> text = GameDesktopEntry(launcher);
  if (!text) {
    *failure = "the game's name is empty or holds a control character";
    return false;
  }
  const std::string name = GameDesktopEntryName(launcher.game_id);
  const fs::path applications = UserApplicationsFolder();
  std::error_code error;
  fs::create_directories(applications, error);
  if (error || !WriteEntry(applications / name, *text)) {
    *failure = "cannot write " + (applications / name).string() + (error ? ": " + error.message() : "");
    return false;
  }
  if (const auto desktop = UserDesktopFolder(); desktop && !WriteEntry(*desktop / name, *text))
    *failure = "cannot write " + (*desktop / name).string();  // the menu entry stands
  return true;
}

bool HasGameDesktopEntry(int game_id) {
  std::error_code error;
  return fs::exists(UserApplicationsFolder() / GameDesktopEntryName(game_id), error);
}

int RemoveGameDesktopEntries(int game_id) {
  const std::string name = GameDesktopEntryName(game_id);
  int removed = 0;
  std::error_code error;
  if (fs::remove(UserApplicationsFolder() / name, error)) ++removed;
  if (const auto desktop = UserDesktopFolder(); desktop && fs::remove(*desktop / name, error)) ++removed;
  return removed;
}

}  // namespace win
