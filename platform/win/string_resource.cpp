#include "platform/win/string_resource.h"

#include <elf.h>
#include <link.h>

#include <cstring>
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

std::map<HMODULE, std::unique_ptr<Module>>& Modules() {
  static std::map<HMODULE, std::unique_ptr<Module>> modules;
  return modules;
}

bool Inside(std::uint64_t offset, std::uint64_t size, std::uint64_t total) {
  return offset <= total && size <= total - offset;
}

template <typename T>
bool ReadStruct(std::string_view image, std::uint64_t offset, T* out) {
  if (!Inside(offset, sizeof(T), image.size())) return false;
  std::memcpy(out, image.data() + offset, sizeof(T));
  return true;
}

// The bytes of the defined data symbol `name` among the file's dynamic symbols, through its
// section headers; none when the file has no such symbol (or its tables do not fit the file).
std::optional<std::string_view> DynamicSymbolBytes(std::string_view image, std::string_view name) {
  ElfW(Ehdr) header;
  if (!ReadStruct(image, 0, &header) || header.e_shentsize != sizeof(ElfW(Shdr))) return std::nullopt;
  const auto section = [&](std::uint32_t index, ElfW(Shdr)* out) {
    return index < header.e_shnum && ReadStruct(image, header.e_shoff + std::uint64_t{index} * sizeof(ElfW(Shdr)), out);
  };
  for (std::uint32_t i = 0; i < header.e_shnum; ++i) {
    ElfW(Shdr) symbols;
    ElfW(Shdr) names;
    if (!section(i, &symbols) || symbols.sh_type != SHT_DYNSYM || !section(symbols.sh_link, &names) ||
        !Inside(symbols.sh_offset, symbols.sh_size, image.size()) ||
        !Inside(names.sh_offset, names.sh_size, image.size()))
      continue;
    const std::string_view name_table = image.substr(names.sh_offset, names.sh_size);
    for (std::uint64_t at = 0; at + sizeof(ElfW(Sym)) <= symbols.sh_size; at += sizeof(ElfW(Sym))) {
      ElfW(Sym) symbol;
      if (!ReadStruct(image, symbols.sh_offset + at, &symbol)) break;
      if (symbol.st_name >= name_table.size() || symbol.st_shndx == SHN_UNDEF || symbol.st_shndx >= header.e_shnum ||
          ELF64_ST_TYPE(symbol.st_info) != STT_OBJECT)
        continue;
      const std::string_view symbol_name = name_table.substr(symbol.st_name);
      if (symbol_name.substr(0, symbol_name.find('\0')) != name) continue;
      ElfW(Shdr) holder;
      if (!section(symbol.st_shndx, &holder) || holder.sh_type == SHT_NOBITS || symbol.st_value < holder.sh_addr ||
          !Inside(symbol.st_value - holder.sh_addr, symbol.st_size, holder.sh_size) ||
          !Inside(holder.sh_offset, holder.sh_size, image.size()))
        return std::nullopt;
      return image.substr(holder.sh_offset + (symbol.st_value - holder.sh_addr), symbol.st_size);
    }
  }
  return std::nullopt;
}

// The string table of a library image: its lines after the magic line, up to the first NUL.
std::optional<std::string> StringTable(std::string_view image) {
  const auto bytes = DynamicSymbolBytes(image, kTableSymbol);
  if (!bytes || bytes->substr(0, kTableMagic.size()) != kTableMagic) return std::nullopt;
  std::string_view table = bytes->substr(kTableMagic.size());
  return std::string(table.substr(0, table.find('\0')));
}

std::optional<std::string> ReadLibrary(const fs::path& file) {
  std::error_code error;
  const std::uint64_t size = fs::file_size(file, error);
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
  if (!file) return nullptr;
  const auto image = ReadLibrary(*file);
  if (!image || !IsCompleteSharedLibrary(*image)) return nullptr;
  auto module = std::make_unique<Module>();
  module->table = StringTable(*image);
  const auto handle = reinterpret_cast<HMODULE>(module.get());
  std::lock_guard<std::mutex> lock(ModulesMutex());
  Modules().emplace(handle, std::move(module));
  return handle;
}

bool FreeLibrary(HMODULE module) {
  std::lock_guard<std::mutex> lock(ModulesMutex());
  return Modules().erase(module) == 1;
}

int LoadStringW(HMODULE module, std::uint32_t id, wchar_t* buffer, int size) {
  if (module == nullptr || buffer == nullptr || size <= 0) return 0;
  std::lock_guard<std::mutex> lock(ModulesMutex());
  const auto found = Modules().find(module);
  if (found == Modules().end() || !found->second->table) return 0;
  const std::string_view table = *found->second->table;
  bool group_found = false;
  std::string_view rest = table;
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
