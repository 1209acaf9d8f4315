/*
 * Keeps the language choice in an INI file under the local application data folder and maps it
 * through kLanguages to a string library and a skin archive. Each call rebuilds the setting file's
 * path (creating its folders) and reads the value again, and Query loads the language's string
 * library for a single text and frees it straight after. Entry 0 is simplified and entry 1
 * traditional, matching the LanguageType values.
 */
#include "language/lingotta.h"

#include "foundation/file_helpers.h"
#include "language/storage_path.h"
#include "platform/win/message_box.h"
#include "platform/win/paths.h"
#include "platform/win/private_profile.h"
#include "platform/win/string_resource.h"

namespace {

constexpr wchar_t kSection[] = L"language";
constexpr wchar_t kKey[] = L"languageSource";
constexpr unsigned kReadCapacity = 260;

struct LanguageEntry {
  const wchar_t* setting;
  const wchar_t* string_library;
  const wchar_t* skin_archive;
};

// The order must match LanguageType: EntryOf indexes it by language and GetLanguageType compares
// against entry 1.
constexpr LanguageEntry kLanguages[] = {
    {L"simp", L"Morvane.dll", L"skin.ui"},
    {L"trad", L"Trelisk.dll", L"skin2.ui"},
};

// Any value other than traditional, including out-of-range ones, gets the simplified entry.
const LanguageEntry& EntryOf(LanguageType language) {
  return kLanguages[language == kLanguageTraditional ? 1 : 0];
}

}  // namespace

int nLingotta = 0;

int fnLingotta() { return 42; }

CLingotta::CLingotta() {}

std::wstring CLingotta::GetAppStoragePath() {
  const std::wstring path =
      language::MakeAppStoragePath(win::SHGetFolderPath(win::CSIDL_LOCAL_APPDATA), win::GetModuleFileName());
  // Creates the folders on each call so that writing setting.ini finds its folder present.
  foundation::CreateDirectories(path);
  return path;
}

std::wstring CLingotta::GetUserDataPathW() {
  const std::wstring path = language::MakeUserDataPath(GetAppStoragePath());
  foundation::CreateDirectories(path);
  return path;
}

std::wstring CLingotta::SettingFile() { return language::MakeSettingFilePath(GetUserDataPathW()); }

LanguageType CLingotta::GetLanguageType() {
  wchar_t value[kReadCapacity] = {};
  // A missing file or key yields "false", which is not "trad", so the result is simplified.
  win::GetPrivateProfileString(kSection, kKey, L"false", value, kReadCapacity, SettingFile().c_str());
  return std::wstring(value) == kLanguages[1].setting ? kLanguageTraditional : kLanguageSimplified;
}

void CLingotta::SaveLanguageType(LanguageType language) {
  // LanguageType is an int32 enum, so other values can arrive; those write nothing.
  if (language != kLanguageSimplified && language != kLanguageTraditional) return;
  win::WritePrivateProfileString(kSection, kKey, EntryOf(language).setting, SettingFile().c_str());
}

void CLingotta::ChangeLanguage(LanguageType language) { SaveLanguageType(language); }

const wchar_t* CLingotta::ChangeSkinName() {
  language_ = GetLanguageType();
  // Points at a string literal, so the returned pointer stays valid after this object is gone.
  skin_name_ = EntryOf(language_).skin_archive;
  return skin_name_;
}

bool CLingotta::Query(unsigned int id, wchar_t* buffer) {
  language_ = GetLanguageType();
  string_library_ = EntryOf(language_).string_library;
  const win::HMODULE library = win::LoadLibraryW(string_library_);
  if (library == nullptr) {
    win::MessageBoxW(nullptr, L"加载资源文件失败！", L"a", win::MB_OK);
    return false;
  }
  // The load's result is not checked, so an id without a text still returns true.
  win::LoadStringW(library, id, buffer, kLingottaTextCapacity);
  win::FreeLibrary(library);
  return true;
}

void CLingotta::SetLanguageFolder(const wchar_t*) {}
