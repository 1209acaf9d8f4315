/*
 * Makes a program the user's handler of a URL scheme through a desktop entry and the mimeapps.list
 * files. RegisterDesktopSchemeHandler builds the entry with SchemeDesktopEntry and writes it
 * atomically only when the file differs. It then runs xdg-mime, checks the outcome with
 * IsDesktopSchemeHandler, and runs update-desktop-database when that tool is found.
 * IsDesktopSchemeHandler requires the entry file to match byte for byte. Its answer comes from the
 * first list, in desktop order, that names any default for the scheme. Folders come from
 * XDG_DATA_HOME and XDG_CONFIG_HOME, falling back to HOME.
 */
#include "platform/win/desktop_scheme.h"

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/win/atomic_file.h"
#include "platform/win/desktop_entry_text.h"
#include "platform/win/process.h"

namespace win {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Reads of entry and list files are capped at 1 MiB; a larger file does not read as kOk.
constexpr std::size_t kMaxListSize = 1 << 20;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : value;
}

fs::path ConfigFolder() {
  const std::string config = Environment("XDG_CONFIG_HOME");
  if (!config.empty()) return config;
  // With HOME unset this gives the relative path ".config".
  return fs::path(Environment("HOME")) / ".config";
}

std::string MimeType(const std::string& scheme) { return "x-scheme-handler/" + scheme; }

// The mimeapps.list files in the order the desktop reads them: one per current desktop
// ("<name>-mimeapps.list", lower case), then the common one.
std::vector<fs::path> MimeAppsLists() {
  std::vector<fs::path> lists;
  // XDG_CURRENT_DESKTOP is colon-separated. Example: "A:B" gives a-mimeapps.list, then
  // b-mimeapps.list, then mimeapps.list. Empty items are skipped.
  std::stringstream desktops(Environment("XDG_CURRENT_DESKTOP"));
  std::string name;
  while (std::getline(desktops, name, ':')) {
    if (name.empty()) continue;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    lists.push_back(ConfigFolder() / (name + "-mimeapps.list"));
  }
  lists.push_back(ConfigFolder() / "mimeapps.list");
  return lists;
}

// The first entry named for `mime_type` in [Default Applications]; empty when the list
// names none.
std::string DefaultApplication(const std::string& list_text, const std::string& mime_type) {
  std::istringstream lines(list_text);
  std::string line;
  bool in_defaults = false;
  while (std::getline(lines, line)) {
    // The CR of CRLF lines is removed so that headers and keys still match exactly.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      // Any other section header ends the defaults section, so keys under other sections never
      // count.
      in_defaults = line == "[Default Applications]";
      continue;
    }
    if (!in_defaults || line.rfind(mime_type + "=", 0) != 0) continue;
    const std::string entries = line.substr(mime_type.size() + 1);
    // Example: "x-scheme-handler/foo=a.desktop;b.desktop;" gives "a.desktop". With no ';' the
    // whole rest of the line is taken.
    return entries.substr(0, entries.find(';'));
  }
  return {};
}

// Runs a tool with an argument vector; false with the cause in `failure` unless it ends
// with 0 within 30 s.
bool RunTool(const std::vector<std::string>& argv, std::string* failure) {
  // argv[0] is looked up on PATH, so argv must hold at least the tool name.
  const auto program = FindOnPath(argv[0]);
  if (!program) {
    *failure = argv[0] + " was not found";
    return false;
  }
  int error = 0;
  auto process = SpawnProcess(*program, argv, {}, &error);
  if (!process) {
    *failure = argv[0] + " could not be started (errno " + std::to_string(error) + ")";
    return false;
  }
  if (!process->Wait(30s)) {
    // The tool is terminated on timeout, so it does not outlive the failed call.
    process->Terminate();
    *failure = argv[0] + " did not end within 30 s";
    return false;
  }
  // A missing exit code counts as -1, which is a failure.
  const int code = process->ExitCode().value_or(-1);
  if (code != 0) {
    *failure = argv[0] + " ended with " + std::to_string(code);
    return false;
  }
  return true;
}

}  // namespace

fs::path UserApplicationsFolder() {
  const std::string data = Environment("XDG_DATA_HOME");
  if (!data.empty()) return fs::path(data) / "applications";
  return fs::path(Environment("HOME")) / ".local" / "share" / "applications";
}

std::string SchemeDesktopEntryName(const std::string& scheme) {
  return "parvolo-" + scheme + ".desktop";
}

std::string DesktopExecLine(const fs::path& program) {
  // A plain path stays bare, as the simple launchers read only that; any other is quoted by
  // the desktop entry rules.
  const std::string path = program.string();
  // Blanks, quotes, backslashes, '%' and shell-special characters make a path non-plain. Example:
  // /a b/x becomes "/a b/x" %u. A path with '$' gets a backslash before it, and EscapedEntryValue
  // doubles that backslash in the file.
  const bool plain = path.find_first_of(" \t\n\"'\\><~|&;$*?#()`%") == std::string::npos;
  return (plain ? path : EscapedEntryValue(ExecProgramArgument(path))) + " %u";
}

std::string SchemeDesktopEntry(const std::string& scheme, const fs::path& program) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Parvolo\n"
         "Exec=" + DesktopExecLine(program) + "\n"
         "MimeType=" + MimeType(scheme) + ";\n"
         "NoDisplay=true\n"
         "Terminal=false\n";
}

bool IsDesktopSchemeHandler(const std::string& scheme, const fs::path& program) {
  const std::string name = SchemeDesktopEntryName(scheme);
  const auto entry = ReadWholeFile(UserApplicationsFolder() / name, kMaxListSize);
  // Any difference in the entry text, including an entry written for another program path, gives
  // false before the lists are read.
  if (entry.status != FileReadStatus::kOk || entry.bytes != SchemeDesktopEntry(scheme, program)) return false;
  for (const fs::path& list : MimeAppsLists()) {
    const auto text = ReadWholeFile(list, kMaxListSize);
    if (text.status != FileReadStatus::kOk) continue;
    const std::string handler = DefaultApplication(text.bytes, MimeType(scheme));
    // The first list that names a default decides. Later lists are not consulted, even when they
    // name this entry.
    if (!handler.empty()) return handler == name;
  }
  return false;
}

bool RegisterDesktopSchemeHandler(const std::string& scheme, const fs::path& program,
                                  std::string* failure) {
  std::string ignored;
  // `failure` may be null; messages then go to a local string.
  if (failure == nullptr) failure = &ignored;
  // A line break in the path would split the Exec line, so such a path is refused before anything
  // is written.
  if (program.string().find_first_of("\r\n") != std::string::npos) {
    *failure = "the program path holds a line break: " + program.string();
    return false;
  }
  const std::string text = SchemeDesktopEntry(scheme, program);
  const fs::path folder = UserApplicationsFolder();
  const fs::path entry = folder / SchemeDesktopEntryName(scheme);
  std::error_code error;
  fs::create_directories(folder, error);
  const auto current = ReadWholeFile(entry, kMaxListSize);
  // An entry already holding exactly this text is not rewritten. A new or changed one is written
  // with mode 0644.
  if ((current.status != FileReadStatus::kOk || current.bytes != text) &&
      !WriteFileAtomically(entry, text, 0644)) {
    *failure = "the desktop entry " + entry.string() + " could not be written";
    return false;
  }
  if (!RunTool({"xdg-mime", "default", SchemeDesktopEntryName(scheme), MimeType(scheme)}, failure))
    return false;
  // xdg-mime ends with 0 also when it could not write the list.
  if (!IsDesktopSchemeHandler(scheme, program)) {
    *failure = "xdg-mime did not make the entry the default handler of " + MimeType(scheme);
    return false;
  }
  // update-desktop-database is optional: when it is not on PATH, registration still succeeds.
  if (FindOnPath("update-desktop-database") &&
      !RunTool({"update-desktop-database", folder.string()}, failure))
    return false;
  return true;
}

}  // namespace win
