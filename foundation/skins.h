// The skin archives beside the program, unpacked into the cache folder at start-up.
#pragma once

#include <string>

namespace foundation {

inline constexpr wchar_t kSkinArchive[] = L"skin.ui";
inline constexpr wchar_t kSecondSkinArchive[] = L"skin2.ui";

// Unpacks program folder + "skin.ui", then + "skin2.ui", into the cache folder; an archive
// that is missing or damaged is passed over. The number of archives unpacked whole.
int UnpackSkins(const std::wstring& program_folder);
int UnpackSkins(const std::wstring& program_folder, const std::wstring& cache_folder);

}  // namespace foundation
