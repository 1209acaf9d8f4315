/*
 * Wraps the Windows registry calls for string values. Root names map to handles, values are read
 * into fixed 4096-byte buffers, and a value is kept only when its type is REG_SZ or REG_EXPAND_SZ.
 * The wide readers open the 32-bit view of the registry (KEY_WOW64_32KEY), while the ANSI reader
 * and writer use the default view. Before writing, the writer compares the new text with the
 * stored one.
 */
#include "foundation/registry_helpers.h"

#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/win/code_page.h"
#include "platform/win/paths.h"

namespace foundation {
namespace {

// Bytes given to each value read. Wide reads hold 2048 characters, so a value longer than 2047
// characters plus its NUL does not fit and reads as empty.
constexpr win::DWORD kBufferBytes = 4096;
// The same number of characters as the 4096-byte buffer holds with 2-byte characters.
constexpr size_t kWideBufferChars = kBufferBytes / 2;

// Only these two types count as text, so a multi-string or binary value reads as empty.
bool IsText(win::DWORD type) { return type == win::REG_SZ || type == win::REG_EXPAND_SZ; }

}  // namespace

// The comparison is exact and case-sensitive: "hkey_local_machine" or "HKLM" gives null, which the
// name-taking callers turn into an empty result.
win::HKEY RegistryRootFromName(const std::wstring& name) {
  if (name == L"HKEY_CLASSES_ROOT") return win::HKEY_CLASSES_ROOT;
  if (name == L"HKEY_CURRENT_USER") return win::HKEY_CURRENT_USER;
  if (name == L"HKEY_LOCAL_MACHINE") return win::HKEY_LOCAL_MACHINE;
  if (name == L"HKEY_USERS") return win::HKEY_USERS;
  return nullptr;
}

std::wstring ReadRegStringW(win::HKEY root, const std::wstring& sub_key,
                            const std::wstring& value_name) {
  win::UniqueHKey key;
  if (win::RegOpenKeyExW(root, sub_key.c_str(), 0, win::KEY_WOW64_32KEY | win::KEY_QUERY_VALUE,
                         key.put()) != win::ERROR_SUCCESS) {
    return L"";
  }
  std::vector<wchar_t> buffer(kWideBufferChars, L'\0');
  // RegQueryValueExW takes and returns a byte count, so the 2048 characters are passed as 4096.
  win::DWORD size = static_cast<win::DWORD>(buffer.size() * sizeof(wchar_t));
  win::DWORD type = win::REG_NONE;
  if (win::RegQueryValueExW(key.get(), value_name.c_str(), nullptr, &type,
                            reinterpret_cast<win::BYTE*>(buffer.data()), &size) != win::ERROR_SUCCESS ||
      !IsText(type)) {
    return L"";
  }
  // size / 2 is the returned length in characters, with the NUL when one was stored. wcsnlen stops
  // at the first NUL or at that length, so a stored "abc" (8 bytes, 4 characters) gives 3
  // characters, and a value stored without a NUL still ends inside the buffer.
  return std::wstring(buffer.data(), wcsnlen(buffer.data(), size / sizeof(wchar_t)));
}

std::wstring ReadRegStringW(const std::wstring& root_name, const std::wstring& sub_key,
                            const std::wstring& value_name) {
  const win::HKEY root = RegistryRootFromName(root_name);
  return root == nullptr ? L"" : ReadRegStringW(root, sub_key, value_name);
}

std::vector<std::wstring> ReadRegStringsW(std::vector<RegStringRequest> requests) {
  // reads[i] matches requests[i], so texts come back in request order. An unknown root name leaves
  // that entry's root null.
  std::vector<win::RegStringRead> reads(requests.size());
  for (std::size_t i = 0; i < requests.size(); ++i) {
    reads[i].root = RegistryRootFromName(requests[i].root_name);
    reads[i].sub_key = std::move(requests[i].sub_key);
    reads[i].value_name = std::move(requests[i].value_name);
  }
  win::RegReadStringValuesW(reads);
  std::vector<std::wstring> texts(requests.size());
  for (std::size_t i = 0; i < reads.size(); ++i) {
    std::wstring& text = reads[i].text;
    // An entry that failed or is not text keeps the empty text made above.
    if (reads[i].result != win::ERROR_SUCCESS || !IsText(reads[i].type)) continue;
    // Cut at the first NUL, as the single reader does with wcsnlen.
    text.resize(wcsnlen(text.c_str(), text.size()));
    // As ReadRegStringW: a text that does not fit its buffer with the NUL reads as "".
    if (text.size() + 1 > kWideBufferChars) continue;
    texts[i] = std::move(text);
  }
  return texts;
}

std::string ReadRegStringA(win::HKEY root, const std::string& sub_key,
                           const std::string& value_name) {
  win::UniqueHKey key;
  if (win::RegOpenKeyExA(root, sub_key.c_str(), 0, win::KEY_QUERY_VALUE, key.put()) !=
      win::ERROR_SUCCESS) {
    return "";
  }
  std::vector<char> buffer(kBufferBytes, '\0');
  // The same byte budget as the wide reader: up to 4095 characters plus the NUL.
  win::DWORD size = kBufferBytes;
  win::DWORD type = win::REG_NONE;
  if (win::RegQueryValueExA(key.get(), value_name.c_str(), nullptr, &type,
                            reinterpret_cast<win::BYTE*>(buffer.data()), &size) != win::ERROR_SUCCESS ||
      !IsText(type)) {
    return "";
  }
  return std::string(buffer.data(), strnlen(buffer.data(), size));
}

bool WriteRegStringIfChanged(win::HKEY root, const std::string& sub_key,
                             const std::string& value_name, const std::string& text) {
  win::UniqueHKey key;
  // An existing key is opened for writing; only when that fails is RegCreateKeyA tried, which also
  // opens a key that exists.
  if (win::RegOpenKeyExA(root, sub_key.c_str(), 0, win::KEY_WRITE, key.put()) != win::ERROR_SUCCESS &&
      win::RegCreateKeyA(root, sub_key.c_str(), key.put()) != win::ERROR_SUCCESS) {
    return false;
  }
  // The comparison reads through a second, separate open. An equal value counts as success without
  // a write.
  if (ReadRegStringA(root, sub_key, value_name) == text) return true;
  // text.size() + 1 bytes, so the stored value carries its NUL.
  return win::RegSetValueExA(key.get(), value_name.c_str(), 0, win::REG_SZ,
                             reinterpret_cast<const win::BYTE*>(text.c_str()),
                             static_cast<win::DWORD>(text.size() + 1)) == win::ERROR_SUCCESS;
}

bool WriteRegStringIfChanged(const std::string& sub_key, const std::string& value_name,
                             const std::string& text) {
  return WriteRegStringIfChanged(win::HKEY_CURRENT_USER, sub_key, value_name, text);
}

std::wstring GetUninstallValue(const std::wstring& product_key, int which) {
  const wchar_t* value_name = nullptr;
  // Any `which` other than the two constants gives an empty text without touching the registry.
  if (which == kUninstallInstallLocation) value_name = L"InstallLocation";
  else if (which == kUninstallUninstallString) value_name = L"UninstallString";
  else return L"";
  return ReadRegStringW(win::HKEY_LOCAL_MACHINE,
                        kUninstallKeyPrefix + product_key,
                        value_name);
}

// Converts the program's path to ANSI code page text and writes it under both keys of
// HKEY_CURRENT_USER. The results of the two writes are not checked, and an empty path writes
// nothing.
void WriteBoxPathToRegistry() {
  const std::wstring path = win::GetModuleFileName();
  if (path.empty()) return;
  const std::string narrow = win::EncodeCodePage(win::kCodePageAnsi, path);
  WriteRegStringIfChanged("SOFTWARE\\Brenta\\Parvolo\\", "boxpath", narrow);
  WriteRegStringIfChanged("SOFTWARE\\TesselClient\\TesselClient", "boxpath", narrow);
}

}  // namespace foundation
