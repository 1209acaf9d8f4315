/*
 * Serves the Win32 profile calls over INI files. Each call maps the Windows file name to a host
 * path, loads the whole file into a ProfileDocument and answers from it. Readers take no lock,
 * while writers hold one process-wide mutex across read, edit and atomic replace, so two writers
 * in one process cannot lose each other's change.
 */
#include "platform/win/private_profile.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/atomic_file.h"
#include "platform/win/paths.h"
#include "platform/win/profile_document.h"

namespace win {
namespace fs = std::filesystem;
namespace {

// Larger files are not settings files; they read as empty and are never rewritten.
constexpr std::size_t kMaxProfileFileSize = 16 * 1024 * 1024;

std::mutex& WriterLock() {
  static std::mutex lock;
  return lock;
}

// A name with a drive letter or a "\\?\" prefix goes to ToHostPath as it is; a bare name such as
// "app.ini" becomes C:\Windows\app.ini; a null or empty name, or a relative name with a separator,
// has no path.
std::optional<fs::path> HostPathOf(const wchar_t* file_name) {
  if (file_name == nullptr || *file_name == L'\0') return std::nullopt;
  std::wstring name = file_name;
  const bool has_drive = name.size() >= 2 && name[1] == L':';
  const bool is_unc_prefixed = name.rfind(L"\\\\?\\", 0) == 0;
  if (!has_drive && !is_unc_prefixed) {
    if (name.find_first_of(L"\\/") != std::wstring::npos) return std::nullopt;
    name = L"C:\\Windows\\" + name;
  }
  return ToHostPath(name);
}

// The document of a file; a missing or unreadable file is an empty document.
ProfileDocument LoadDocument(const wchar_t* file_name) {
  const auto path = HostPathOf(file_name);
  if (!path) return ProfileDocument::FromText(L"");
  FileReadResult file = ReadWholeFile(*path, kMaxProfileFileSize);
  if (file.status != FileReadStatus::kOk) return ProfileDocument::FromText(L"");
  return ProfileDocument::FromBytes(file.bytes);
}

// Needs size >= 1, which the caller checks. Example: "abcdef" in a buffer of 4 copies "abc" and a
// NUL and returns 3.
std::uint32_t CopyValue(std::wstring_view value, wchar_t* buffer, std::uint32_t size) {
  const std::size_t count = std::min<std::size_t>(value.size(), size - 1);
  std::copy_n(value.data(), count, buffer);
  buffer[count] = L'\0';
  return static_cast<std::uint32_t>(count);
}

// Builds the whole list first. Example: names "a" and "bc" make "a\0bc\0\0", 6 characters: with
// size 6 or more it is copied whole and 5 is returned; with size 5, "a\0b" is kept, two NULs end
// it and 3 is returned.
std::uint32_t CopyList(const std::vector<std::wstring>& names, wchar_t* buffer,
                       std::uint32_t size) {
  std::wstring list;
  for (const std::wstring& name : names) {
    list += name;
    list.push_back(L'\0');
  }
  list.push_back(L'\0');
  if (list.size() <= size) {
    std::copy(list.begin(), list.end(), buffer);
    return static_cast<std::uint32_t>(list.size() - 1);
  }
  if (size < 2) {
    buffer[0] = L'\0';
    return 0;
  }
  std::copy_n(list.data(), size - 2, buffer);
  buffer[size - 2] = L'\0';
  buffer[size - 1] = L'\0';
  return size - 2;
}

bool HasLineBreak(std::wstring_view text) {
  return text.find_first_of(L"\r\n") != std::wstring_view::npos ||
         text.find(L'\0') != std::wstring_view::npos;
}

}  // namespace

// The file is read afresh on every call. A null section is checked before a null key, so both
// null, as GetPrivateProfileSectionNames passes them, lists the sections.
std::uint32_t GetPrivateProfileString(const wchar_t* section, const wchar_t* key,
                                      const wchar_t* default_value, wchar_t* buffer,
                                      std::uint32_t size, const wchar_t* file_name) {
  if (buffer == nullptr || size == 0) return 0;
  const ProfileDocument document = LoadDocument(file_name);
  if (section == nullptr) return CopyList(document.SectionNames(), buffer, size);
  if (key == nullptr) return CopyList(document.KeyNames(section), buffer, size);
  if (const std::wstring* value = document.FindValue(section, key))
    return CopyValue(*value, buffer, size);
  // Only the default loses trailing blanks; a value found in the file is returned as the document
  // gives it.
  std::wstring_view fallback = default_value != nullptr ? default_value : L"";
  while (!fallback.empty() && fallback.back() == L' ') fallback.remove_suffix(1);
  return CopyValue(fallback, buffer, size);
}

// Parses at most the first 63 characters, read through a 64-character buffer. An empty read gives
// the default, digits are capped at UINT_MAX, " 42abc" gives 42, "-5" gives 0 and "abc" gives 0.
std::uint32_t GetPrivateProfileInt(const wchar_t* section, const wchar_t* key,
                                   int default_value, const wchar_t* file_name) {
  wchar_t text[64];
  if (GetPrivateProfileString(section, key, L"", text, 64, file_name) == 0)
    return static_cast<std::uint32_t>(default_value);
  const wchar_t* p = text;
  while (*p == L' ' || *p == L'\t') ++p;
  bool negative = false;
  if (*p == L'-' || *p == L'+') negative = *p++ == L'-';
  unsigned long long value = 0;
  for (; *p >= L'0' && *p <= L'9'; ++p) {
    value = std::min<unsigned long long>(value * 10 + static_cast<unsigned>(*p - L'0'), UINT_MAX);
  }
  if (negative) return 0;
  return static_cast<std::uint32_t>(value);
}

std::uint32_t GetPrivateProfileSectionNames(wchar_t* buffer, std::uint32_t size,
                                            const wchar_t* file_name) {
  return GetPrivateProfileString(nullptr, nullptr, nullptr, buffer, size, file_name);
}

// Rejects names and values that would break the line format before it touches the file, then holds
// the writer lock from read to replace. A missing file starts as an empty document. A file read
// with any other status than kOk or kMissing is left alone and the call fails. When the document
// reports no change, nothing is written and the call succeeds.
bool WritePrivateProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                               const wchar_t* file_name) {
  if (section == nullptr) return false;
  const std::wstring_view section_name = section;
  if (HasLineBreak(section_name) || section_name.find(L']') != std::wstring_view::npos)
    return false;
  if (key != nullptr) {
    const std::wstring_view key_name = key;
    if (key_name.empty() || HasLineBreak(key_name) ||
        key_name.find(L'=') != std::wstring_view::npos)
      return false;
  }
  if (value != nullptr && HasLineBreak(value)) return false;

  const auto path = HostPathOf(file_name);
  if (!path) return false;

  std::lock_guard<std::mutex> guard(WriterLock());
  FileReadResult file = ReadWholeFile(*path, kMaxProfileFileSize);
  if (file.status != FileReadStatus::kOk && file.status != FileReadStatus::kMissing)
    return false;  // never replace a file that could not be read
  ProfileDocument document = ProfileDocument::FromBytes(file.bytes);
  bool changed;
  if (key == nullptr) {
    changed = document.DeleteSection(section);
  } else if (value == nullptr) {
    changed = document.DeleteKey(section, key);
  } else {
    changed = document.SetValue(section, key, value);
  }
  if (!changed) return true;
  return WriteFileAtomically(*path, document.ToBytes());
}

}  // namespace win
