/*
 * Unpacks each of the two skin archives found in the program folder into a cache folder, by
 * default the one GetCacheFolder gives, and counts the successes.
 */
#include "foundation/skins.h"

#include "foundation/app_folders.h"
#include "foundation/file_helpers.h"
#include "foundation/zip_archive.h"

namespace foundation {

int UnpackSkins(const std::wstring& program_folder) { return UnpackSkins(program_folder, GetCacheFolder()); }

int UnpackSkins(const std::wstring& program_folder, const std::wstring& cache_folder) {
  int unpacked = 0;
  for (const wchar_t* archive : {kSkinArchive, kSecondSkinArchive}) {
    // The name is joined to program_folder with no separator added, so the folder must end in one.
    const std::wstring path = program_folder + archive;
    if (FileExists(path) && UnzipToFolder(path, cache_folder)) ++unpacked;
  }
  return unpacked;
}

}  // namespace foundation
