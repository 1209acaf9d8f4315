#include "platform/win/string_resource.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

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
  const std::wstring stem = windows_path.substr(0, windows_path.size() - 4);
  if (auto file = ExistingFile(stem + L".so")) return file;
  const auto separator = stem.find_last_of(L"\\/");
  const std::wstring folder = separator == std::wstring::npos ? L"" : stem.substr(0, separator + 1);
  return ExistingFile(folder + L"lib" + stem.substr(folder.size()) + L".so");
}

// The table of a loaded module as text, bounded by the symbol's size.
std::optional<std::string_view> StringTable(void* module) {
  void* address = dlsym(module, kTableSymbol);
  if (address == nullptr) return std::nullopt;
  Dl_info info;
  void* entry = nullptr;
  if (dladdr1(address, &info, &entry, RTLD_DL_SYMENT) == 0 || entry == nullptr) return std::nullopt;
  const auto* symbol = static_cast<const ElfW(Sym)*>(entry);
  std::string_view table(static_cast<const char*>(address), symbol->st_size);
  if (table.substr(0, kTableMagic.size()) != kTableMagic) return std::nullopt;
  table.remove_prefix(kTableMagic.size());
  const auto end = table.find('\0');
  return end == std::string_view::npos ? table : table.substr(0, end);
}

struct Entry {
  std::uint32_t id = 0;
  std::string_view text;
};

std::optional<Entry> ParseLine(std::string_view line) {
  const auto tab = line.find('\t');
  if (tab == std::string_view::npos || tab == 0 || tab > 10) return std::nullopt;
  std::uint64_t id = 0;
  for (const char c : line.substr(0, tab)) {
    if (c < '0' || c > '9') return std::nullopt;
    id = id * 10 + static_cast<unsigned>(c - '0');
  }
  if (id > 0xFFFF) return std::nullopt;  // string ids are 16 bits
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
  if (!file || !IsCompleteSharedLibrary(*file)) return nullptr;
  return reinterpret_cast<HMODULE>(dlopen(file->c_str(), RTLD_NOW | RTLD_LOCAL));
}

bool FreeLibrary(HMODULE module) {
  return module != nullptr && dlclose(reinterpret_cast<void*>(module)) == 0;
}

int LoadStringW(HMODULE module, std::uint32_t id, wchar_t* buffer, int size) {
  if (module == nullptr || buffer == nullptr || size <= 0) return 0;
  const auto table = StringTable(reinterpret_cast<void*>(module));
  if (!table) return 0;
  bool group_found = false;
  std::string_view rest = *table;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const auto entry = ParseLine(line);
    if (!entry) continue;
    if (entry->id == id) {
      std::wstring text = DecodeCodePage(kCodePageUtf8, entry->text);
      if (text.size() > static_cast<std::size_t>(size - 1)) text.resize(size - 1);
      text.copy(buffer, text.size());
      buffer[text.size()] = L'\0';
      return static_cast<int>(text.size());
    }
    if (entry->id / 16 == id / 16) group_found = true;
  }
  if (group_found) buffer[0] = L'\0';
  return 0;
}

}  // namespace win
