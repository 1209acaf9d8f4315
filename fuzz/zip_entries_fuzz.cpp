// Zip files as cloud saves are unpacked: every entry below a target folder, never outside.
#include <filesystem>
#include <system_error>

#include "foundation/zip_archive.h"
#include "fuzz/fuzz_support.h"
#include "platform/win/paths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::ScratchFolder& scratch = fuzz::ScratchFolder::Get();
  const std::filesystem::path zip = scratch.Write("input.zip", fuzz::AsText(data, size));
  const std::filesystem::path box = scratch.path() / "box";
  const std::filesystem::path target = box / "target";
  std::error_code ignored;
  std::filesystem::remove_all(box, ignored);
  std::filesystem::create_directories(target, ignored);
  foundation::UnzipToFolder(win::ToWindowsPath(zip), win::ToWindowsPath(target) + L"\\");
  // Nothing may land beside the target folder.
  for (const auto& entry : std::filesystem::directory_iterator(box, ignored))
    if (entry.path().filename() != "target") __builtin_trap();
  std::filesystem::remove_all(box, ignored);
  return 0;
}
