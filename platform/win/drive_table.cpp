// The drive table: defaults, <root>/drives.ini, drive types and free space.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/win/paths.h"

namespace win {
namespace fs = std::filesystem;
namespace {

// A table file over 1 MiB is not parsed; the defaults are used instead.
constexpr std::uintmax_t kMaxTableBytes = 1 << 20;

struct TypeName {
  unsigned type;
  const char* name;
};
// Maps DRIVE_* values to the names used in drives.ini. A type not listed here is never written to
// the file.
constexpr TypeName kTypeNames[] = {{DRIVE_FIXED, "fixed"},
                                   {DRIVE_REMOVABLE, "removable"},
                                   {DRIVE_REMOTE, "remote"},
                                   {DRIVE_CDROM, "cdrom"},
                                   {DRIVE_RAMDISK, "ramdisk"}};

fs::path TableFile() { return ParvoloRoot() / "drives.ini"; }

// C maps to drive_c under the root folder and Z to the host's "/". A file can change both but not
// remove them.
DriveTable Defaults() {
  DriveTable table;
  table[L'C'].folder = ParvoloRoot() / "drive_c";
  table[L'Z'].folder = "/";
  return table;
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::optional<std::uint64_t> ParseBytes(const std::string& text) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  // Example: "123" gives 123. An empty text, "12x", "-1", a leading '+', or a value beyond uint64
  // gives nullopt.
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// "C", "C:", "c:" -> L'C'; 0 for anything else.
wchar_t LetterOfSection(const std::string& name) {
  if (name.empty() || name.size() > 2 || !std::isalpha(static_cast<unsigned char>(name[0])))
    return 0;
  if (name.size() == 2 && name[1] != ':') return 0;
  return static_cast<wchar_t>(std::toupper(static_cast<unsigned char>(name[0])));
}

struct Section {
  std::optional<std::string> path;
  std::optional<std::string> type;
  std::optional<std::uint64_t> free_bytes;
  std::optional<std::uint64_t> total_bytes;
};

DriveTable Parse(std::istream& in) {
  std::map<wchar_t, Section> sections;
  // Stays null outside a valid drive section, so keys before the first header or under other
  // headers are ignored.
  Section* current = nullptr;
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[') {
      // Reset before the ']' check, so keys after a malformed header do not fall into the previous
      // section.
      current = nullptr;
      if (line.back() != ']') continue;
      if (wchar_t letter = LetterOfSection(Trim(line.substr(1, line.size() - 2))))
        current = &sections[letter];
      continue;
    }
    const auto equals = line.find('=');
    if (current == nullptr || equals == std::string::npos) continue;
    const std::string key = Lower(Trim(line.substr(0, equals)));
    const std::string value = Trim(line.substr(equals + 1));
    // Later duplicate keys win. An unparsable free or total resets that field to nullopt, dropping
    // any earlier value. Unknown keys are ignored.
    if (key == "path") current->path = value;
    else if (key == "type") current->type = Lower(value);
    else if (key == "free") current->free_bytes = ParseBytes(value);
    else if (key == "total") current->total_bytes = ParseBytes(value);
  }

  // Sections override only the fields they set on top of the defaults.
  DriveTable table = Defaults();
  for (const auto& [letter, section] : sections) {
    Drive drive;
    if (auto known = table.find(letter); known != table.end()) drive = known->second;
    if (section.path && !section.path->empty()) {
      fs::path folder = *section.path;
      // Relative paths resolve under the root folder, e.g. "data/d" gives <root>/data/d.
      // lexically_normal folds "." and "..".
      if (folder.is_relative()) folder = ParvoloRoot() / folder;
      drive.folder = folder.lexically_normal();
    }
    // A letter with no path of its own and no default has no folder, and is dropped.
    if (drive.folder.empty()) continue;
    if (section.type) {
      // A type name not in kTypeNames falls back to fixed.
      drive.type = DRIVE_FIXED;
      for (const auto& known : kTypeNames) {
        if (*section.type == known.name) drive.type = known.type;
      }
    }
    if (section.free_bytes) drive.free_bytes = section.free_bytes;
    if (section.total_bytes) drive.total_bytes = section.total_bytes;
    table[letter] = drive;
  }
  return table;
}

std::string Serialize(const DriveTable& table) {
  std::ostringstream out;
  out << "; Drive table: drive letter -> host folder\n";
  for (const auto& [letter, drive] : table) {
    // Written as "[C:]", a form LetterOfSection reads back. The cast to char holds for the letters
    // A to Z that WriteDriveTable allows.
    out << "\n[" << static_cast<char>(letter) << ":]\n";
    out << "path = " << drive.folder.string() << "\n";
    for (const auto& known : kTypeNames) {
      if (known.type == drive.type) out << "type = " << known.name << "\n";
    }
    if (drive.free_bytes) out << "free = " << *drive.free_bytes << "\n";
    if (drive.total_bytes) out << "total = " << *drive.total_bytes << "\n";
  }
  return out.str();
}

// The drive letter a Windows path begins with ("C:...", "\\?\C:..."); 0 when none.
wchar_t LeadingDriveLetter(const std::wstring& path) {
  std::wstring_view view = path;
  if (view.rfind(L"\\\\?\\", 0) == 0) view.remove_prefix(4);
  if (view.size() < 2 || view[1] != L':') return 0;
  const wchar_t c = view[0];
  if (c >= L'a' && c <= L'z') return static_cast<wchar_t>(c - 32);
  if (c >= L'A' && c <= L'Z') return c;
  return 0;
}

// statvfs of `folder`; a drive folder that does not exist yet reports the host folder that
// would hold it.
bool StatFileSystem(const fs::path& folder, bool is_drive_root, struct statvfs& out) {
  if (statvfs(folder.c_str(), &out) == 0) return true;
  // The parent fallback is taken only for ENOENT on a drive's own root folder. Example: a missing
  // <root>/drive_c reports the filesystem of <root>, or of a folder further up.
  if (errno != ENOENT || !is_drive_root) return false;
  for (fs::path parent = folder.parent_path(); !parent.empty(); parent = parent.parent_path()) {
    if (statvfs(parent.c_str(), &out) == 0) return true;
    // The parent_path of "/" is "/" itself, so the loop stops at the root path.
    if (parent == parent.root_path()) break;
  }
  return false;
}

}  // namespace

DriveTable ReadDriveTable() {
  // Read at every call: the table is small, and edits must show at once.
  const fs::path file = TableFile();
  struct stat st {};
  // A missing file, a non-regular file, or one over the size limit gives the defaults without an
  // error.
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uintmax_t>(st.st_size) > kMaxTableBytes)
    return Defaults();
  std::ifstream in(file, std::ios::binary);
  return in ? Parse(in) : Defaults();
}

bool WriteDriveTable(const DriveTable& table) {
  for (const auto& [letter, drive] : table) {
    // Every entry is checked before anything is written: the letter must be 'A' to 'Z' and the
    // folder non-empty.
    if (letter < L'A' || letter > L'Z' || drive.folder.empty()) return false;
  }
  const fs::path file = TableFile();
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  // The temporary file sits in the same folder, so the rename replaces drives.ini in one step.
  std::string temp_name = (file.parent_path() / ".drives.ini.XXXXXX").string();
  const int fd = mkostemp(temp_name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const std::string text = Serialize(table);
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const bool closed = ::close(fd) == 0;
  // On any failure the temporary file is removed and the old table stays as it was.
  if (!written || !closed || std::rename(temp_name.c_str(), file.c_str()) != 0) {
    ::unlink(temp_name.c_str());
    return false;
  }
  return true;
}

bool SetDrive(wchar_t letter, const Drive& drive) {
  // Lower-case letters are folded to upper case. Any other character is refused.
  if (letter >= L'a' && letter <= L'z') letter = static_cast<wchar_t>(letter - 32);
  if (letter < L'A' || letter > L'Z') return false;
  // Read, replace the one entry, then write the whole table back, so the other drives keep their
  // settings.
  DriveTable table = ReadDriveTable();
  table[letter] = drive;
  return WriteDriveTable(table);
}

std::optional<fs::path> DriveFolder(wchar_t letter) {
  if (letter >= L'a' && letter <= L'z') letter = static_cast<wchar_t>(letter - 32);
  const DriveTable table = ReadDriveTable();
  const auto found = table.find(letter);
  if (found == table.end()) return std::nullopt;
  return found->second.folder;
}

std::vector<std::wstring> GetLogicalDriveStrings() {
  std::vector<std::wstring> roots;
  // DriveTable iterates in letter order. Example: drives C and Z give "C:\" then "Z:\".
  for (const auto& entry : ReadDriveTable()) roots.push_back(std::wstring(1, entry.first) + L":\\");
  return roots;
}

unsigned GetDriveType(const std::wstring& root_path) {
  const wchar_t letter = LeadingDriveLetter(root_path);
  const DriveTable table = ReadDriveTable();
  const auto found = table.find(letter);
  // A path without a drive letter gives letter 0, which no entry has, so DRIVE_NO_ROOT_DIR is
  // returned.
  return found == table.end() ? DRIVE_NO_ROOT_DIR : found->second.type;
}

bool GetDiskFreeSpaceEx(const std::wstring& path, std::uint64_t* free_to_caller,
                        std::uint64_t* total, std::uint64_t* total_free) {
  const wchar_t letter = LeadingDriveLetter(path);
  const DriveTable table = ReadDriveTable();
  const auto drive = table.find(letter);
  if (drive == table.end()) return false;

  std::uint64_t caller = 0, all = 0, all_free = 0;
  if (drive->second.free_bytes) {
    caller = all_free = *drive->second.free_bytes;
    // A free value in the table replaces the host figures. Total is raised to at least free:
    // free=500 with total=300 or no total gives 500.
    all = std::max(drive->second.total_bytes.value_or(caller), caller);
  } else {
    const auto host = ToHostPath(path);
    if (!host) return false;
    // Only the drive's own root folder may fall back to its parents when it does not exist yet.
    const bool is_root = host->lexically_normal() == drive->second.folder.lexically_normal();
    struct statvfs vfs {};
    if (!StatFileSystem(*host, is_root, vfs)) return false;
    // f_frsize is the unit, or f_bsize when it is 0. f_bavail is what this caller may use; f_bfree
    // counts all free blocks.
    const std::uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    caller = static_cast<std::uint64_t>(vfs.f_bavail) * unit;
    all = static_cast<std::uint64_t>(vfs.f_blocks) * unit;
    all_free = static_cast<std::uint64_t>(vfs.f_bfree) * unit;
  }
  // Each out-pointer is optional; a null one is skipped.
  if (free_to_caller != nullptr) *free_to_caller = caller;
  if (total != nullptr) *total = all;
  if (total_free != nullptr) *total_free = all_free;
  return true;
}

}  // namespace win
