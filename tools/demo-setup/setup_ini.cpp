/*
 * Reads setup.ini through the private-profile calls and writes it back as CRLF text in UTF-8. Read
 * fetches one value into a fixed buffer. KeysOf lists a section's keys with a null-key read and
 * splits the result at NULs. ReadSetupIni fills a SetupIni from those reads, and WriteSetupIni
 * renumbers the file list File1, File2 and so on.
 */
#include "tools/demo-setup/setup_ini.h"

#include <fstream>

#include "foundation/text_conversions.h"
#include "platform/win/file_system.h"
#include "platform/win/private_profile.h"

namespace demo_setup {
namespace {

constexpr wchar_t kSetup[] = L"Setup";
constexpr wchar_t kFiles[] = L"Files";
constexpr std::uint32_t kBufferSize = 32 * 1024;

std::wstring Read(const wchar_t* section, const wchar_t* key, const std::wstring& file) {
  std::wstring buffer(kBufferSize, L'\0');
  // A missing key reads as the empty default, and the returned length trims the buffer to the
  // characters copied.
  const std::uint32_t length =
      win::GetPrivateProfileString(section, key, L"", buffer.data(), kBufferSize, file.c_str());
  buffer.resize(length);
  return buffer;
}

// The NUL-separated list a null key reads.
std::vector<std::wstring> KeysOf(const wchar_t* section, const std::wstring& file) {
  std::vector<std::wstring> keys;
  const std::wstring list = Read(section, nullptr, file);
  std::size_t start = 0;
  // "File1\0File2\0" gives {"File1", "File2"}. Empty pieces, from a trailing or doubled NUL, are
  // skipped.
  while (start < list.size()) {
    const std::size_t end = list.find(L'\0', start);
    const std::size_t stop = end == std::wstring::npos ? list.size() : end;
    if (stop > start) keys.push_back(list.substr(start, stop - start));
    start = stop + 1;
  }
  return keys;
}

}  // namespace

std::optional<SetupIni> ReadSetupIni(const std::wstring& ini_file) {
  // Only a missing path or a folder gives nullopt. Absent keys leave empty strings and
  // LocationType 0.
  if (!win::PathExists(ini_file) || win::IsExistingFolder(ini_file)) return std::nullopt;
  SetupIni ini;
  ini.name = Read(kSetup, L"Name", ini_file);
  ini.target = Read(kSetup, L"Target", ini_file);
  ini.location_type =
      static_cast<int>(win::GetPrivateProfileInt(kSetup, L"LocationType", 0, ini_file.c_str()));
  ini.location = Read(kSetup, L"Location", ini_file);
  for (const std::wstring& key : KeysOf(kFiles, ini_file)) {
    std::wstring file = Read(kFiles, key.c_str(), ini_file);
    // Keys with empty values are dropped, and the file order follows the key list.
    if (!file.empty()) ini.files.push_back(std::move(file));
  }
  return ini;
}

bool WriteSetupIni(const std::filesystem::path& ini_file, const SetupIni& ini) {
  std::wstring text = L"[Setup]\r\n";
  text += L"Name=" + ini.name + L"\r\n";
  text += L"Target=" + ini.target + L"\r\n";
  text += L"LocationType=" + std::to_wstring(ini.location_type) + L"\r\n";
  text += L"Location=" + ini.location + L"\r\n";
  text += L"[Files]\r\n";
  // Original key names are not kept: the third file is always written as File3.
  for (std::size_t i = 0; i < ini.files.size(); ++i)
    text += L"File" + std::to_wstring(i + 1) + L"=" + ini.files[i] + L"\r\n";
  std::ofstream out(ini_file, std::ios::binary | std::ios::trunc);
  out << foundation::WideToUtf8(text);
  // The result reflects only whether the open, write and flush succeeded.
  return static_cast<bool>(out.flush());
}

}  // namespace demo_setup
