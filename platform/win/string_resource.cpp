/*
 * Loads string libraries as data and answers string lookups from them. LoadLibraryW resolves a
 * name to a host file through FindLibraryFile, reads the whole file, checks that it is a complete
 * shared library, pulls out its string table and stores it in a process-wide map under a handle
 * equal to the Module's own address. LoadStringW and FreeLibrary use that map under the same
 * mutex. Tables are kept as raw text and parsed line by line on every lookup.
 */
#include "platform/win/string_resource.h"

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/win/code_page.h"
#include "platform/win/elf_check.h"
#include "platform/win/letter_case.h"
#include "platform/win/paths.h"
#include "platform/win/system_information.h"

namespace win {
namespace {

namespace fs = std::filesystem;

constexpr char kTableSymbol[] = "ParvoloStringTable";
constexpr std::string_view kTableMagic = "PVST1\n";

// A name holding a backslash, slash or colon, such as "C:x.dll", is taken as a path and not
// searched for in the system folders.
bool IsBareName(const std::wstring& name) { return name.find_first_of(L"\\/:") == std::wstring::npos; }

bool EndsWithDll(const std::wstring& name) { return EndsWithIgnoringCase(name, L".dll"); }

std::optional<fs::path> ExistingFile(const std::wstring& windows_path) {
  const auto host = ToHostPath(windows_path);
  std::error_code error;
  if (host && fs::is_regular_file(*host, error)) return host;
  return std::nullopt;
}

// The path itself, else "X.so", else "libX.so" for "X.dll".
std::optional<fs::path> ExistingLibrary(const std::wstring& windows_path) {
  if (auto file = ExistingFile(windows_path)) return file;
  if (!EndsWithDll(windows_path)) return std::nullopt;
  // Drops the four characters of ".dll", whatever their case: "C:\lib\foo.dll" tries
  // "C:\lib\foo.so", then "C:\lib\libfoo.so".
  const std::wstring stem = windows_path.substr(0, windows_path.size() - 4);
  if (auto file = ExistingFile(stem + L".so")) return file;
  const auto separator = stem.find_last_of(L"\\/");
  const std::wstring folder = separator == std::wstring::npos ? L"" : stem.substr(0, separator + 1);
  return ExistingFile(folder + L"lib" + stem.substr(folder.size()) + L".so");
}

// The largest library file read for its string table.
constexpr std::uint64_t kMaxLibraryBytes = 64ull << 20;

// A loaded module: the string table of its file, read as data.
struct Module {
  std::optional<std::string> table;  // the lines after the magic line; none without a table
};

std::mutex& ModulesMutex() {
  static std::mutex mutex;
  return mutex;
}

// Keyed by the Module's address; the unique_ptr keeps that address fixed while the entry exists,
// so handles stay distinct.
std::map<HMODULE, std::unique_ptr<Module>>& Modules() {
  static std::map<HMODULE, std::unique_ptr<Module>> modules;
  return modules;
}

// The string table of a library image: its lines after the magic line, up to the first NUL.
std::optional<std::string> StringTable(std::string_view image) {
  const auto bytes = DynamicObjectBytes(image, kTableSymbol);
  // Bytes shorter than the magic line fail the comparison and give no table.
  if (!bytes || bytes->substr(0, kTableMagic.size()) != kTableMagic) return std::nullopt;
  std::string_view table = bytes->substr(kTableMagic.size());
  return std::string(table.substr(0, table.find('\0')));
}

std::optional<std::string> ReadLibrary(const fs::path& file) {
  std::error_code error;
  const std::uint64_t size = fs::file_size(file, error);
  // The size is checked before the buffer is allocated, so an oversized file is never read into
  // memory.
  if (error || size > kMaxLibraryBytes) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::string image(size, '\0');
  if (!in.read(image.data(), static_cast<std::streamsize>(size))) return std::nullopt;
  return image;
}

struct Entry {
  std::uint32_t id = 0;
  std::string_view text;
};

std::optional<Entry> ParseLine(std::string_view line) {
  const auto tab = line.find('\t');
  // At most 10 digits keeps the accumulation below 2^64; for example, "70000\tx" is then rejected
  // by the 16-bit check.
  if (tab == std::string_view::npos || tab == 0 || tab > 10) return std::nullopt;
  std::uint64_t id = 0;
  for (const char c : line.substr(0, tab)) {
    if (c < '0' || c > '9') return std::nullopt;
    id = id * 10 + static_cast<unsigned>(c - '0');
  }
  if (id > 0xFFFF) return std::nullopt;  // string ids are 16 bits
  // The text views the module's table, so it stays valid only while the lock is held.
  return Entry{static_cast<std::uint32_t>(id), line.substr(tab + 1)};
}

}  // namespace

std::optional<fs::path> FindLibraryFile(const std::wstring& name) {
  if (name.empty()) return std::nullopt;
  if (!IsBareName(name)) return ExistingLibrary(name);
  for (const std::wstring& folder : {GetModuleFolder(), GetSystemDirectory() + L"\\", GetWindowsDirectory() + L"\\"}) {
    if (folder.empty()) continue;
    if (auto file = ExistingLibrary(folder + name)) return file;
  }
  return std::nullopt;
}

HMODULE LoadLibraryW(const wchar_t* name) {
  if (name == nullptr) return nullptr;
  const auto file = FindLibraryFile(name);
  if (!file) return nullptr;
  const auto image = ReadLibrary(*file);
  // Each load reads the file again and makes a new Module, so loading one file twice gives two
  // handles that are freed separately.
  if (!image || !IsCompleteSharedLibrary(*image)) return nullptr;
  auto module = std::make_unique<Module>();
  module->table = StringTable(*image);
  const auto handle = reinterpret_cast<HMODULE>(module.get());
  // Only the insertion is locked; the file read happens outside the lock.
  std::lock_guard<std::mutex> lock(ModulesMutex());
  Modules().emplace(handle, std::move(module));
  return handle;
}

bool FreeLibrary(HMODULE module) {
  std::lock_guard<std::mutex> lock(ModulesMutex());
  // Erasing destroys the Module and its table; an unknown or already freed handle gives false.
  return Modules().erase(module) == 1;
}

int LoadStringW(HMODULE module, std::uint32_t id, wchar_t* buffer, int size) {
  if (module == nullptr || buffer == nullptr || size <= 0) return 0;
  // The lock is held through the copy so that a concurrent FreeLibrary cannot free the table being
  // read.
  std::lock_guard<std::mutex> lock(ModulesMutex());
  const auto found = Modules().find(module);
  if (found == Modules().end() || !found->second->table) return 0;
  const std::string_view table = *found->second->table;
  bool group_found = false;
  std::string_view rest = table;
  // A linear scan in which the first line with a matching id wins; a last line without a newline
  // is still read.
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const auto entry = ParseLine(line);
    if (!entry) continue;
    if (entry->id == id) {
      std::wstring text = DecodeCodePage(kCodePageUtf8, entry->text);
      // With size 4, "Hello" becomes "Hel" and the call returns 3.
      if (text.size() > static_cast<std::size_t>(size - 1)) text.resize(size - 1);
      text.copy(buffer, text.size());
      buffer[text.size()] = L'\0';
      return static_cast<int>(text.size());
    }
    // Id 35 is in group 2 (ids 32 to 47), so a line with id 40 marks the group as present.
    if (entry->id / 16 == id / 16) group_found = true;
  }
  if (group_found) buffer[0] = L'\0';
  return 0;
}

}  // namespace win
