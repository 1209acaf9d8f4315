// Lingotta_u: the user's language choice (simplified or traditional Chinese) in setting.ini,
// texts of the user interface by number from the string library of that language, and the
// skin archive of that language.
//
// A window that shows texts of the language library:
//   CLingotta lingotta;
//   wchar_t text[kLingottaTextCapacity] = {};
//   if (lingotta.Query(1000, text)) control->SetText(text);
// and picks its skin archive's folder by lingotta.GetLanguageType() (0 "skin\", 1 "skin2\").
#pragma once

#include <cstdint>
#include <string>

#define LINGOTTA_API __attribute__((visibility("default")))

enum LanguageType : std::int32_t {
  kLanguageSimplified = 0,
  kLanguageTraditional = 1,
};

// Characters a buffer given to CLingotta::Query must hold.
inline constexpr unsigned kLingottaTextCapacity = 260;

// Construct before each use; the constructor sets nothing. Keeps no state between calls:
// every operation reads setting.ini again and every text loads and frees the string library.
class LINGOTTA_API CLingotta {
 public:
  CLingotta();

  // Stores the choice (0 "simp", 1 "trad"); any other value writes nothing.
  void ChangeLanguage(LanguageType language);
  // "skin.ui" for simplified, "skin2.ui" for traditional.
  const wchar_t* ChangeSkinName();
  // 1 when [language] languageSource is exactly "trad", else 0.
  LanguageType GetLanguageType();
  // Loads text `id` of the current language into `buffer` (kLingottaTextCapacity
  // characters). False, after the load-failure message box, when the string library cannot be
  // loaded; true otherwise, also for an id without a text (the buffer then stays as it was).
  bool Query(unsigned int id, wchar_t* buffer);
  // Does nothing.
  void SetLanguageFolder(const wchar_t* folder);

 private:
  std::wstring GetAppStoragePath();
  std::wstring GetUserDataPathW();
  void SaveLanguageType(LanguageType language);
  std::wstring SettingFile();

  const wchar_t* string_library_;
  LanguageType language_;
  const wchar_t* skin_name_;
};

extern "C" LINGOTTA_API int fnLingotta();
extern "C" LINGOTTA_API int nLingotta;
