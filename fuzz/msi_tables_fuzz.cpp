// Windows Installer packages as the installer plans them: whatever the tables say, every
// file lands below the game folder, every registry value in the game's own keys, and every
// shortcut has a plain name.
#include <algorithm>
#include <map>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/msi/install_plan.h"
#include "platform/msi/package_tables.h"
#include "platform/win/code_page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::ScratchFolder& scratch = fuzz::ScratchFolder::Get();
  const std::filesystem::path package = scratch.Write("input.msi", fuzz::AsText(data, size));
  std::string error;
  const auto tables = msi::PackageTables::Open(package.string(), error);
  if (!tables) return 0;
  const std::wstring root = L"C:\\fuzz\\Game\\";
  const std::map<std::string, std::wstring> properties = {{"GAMEPATH", root}};
  std::wstring refusal;
  const auto plan = msi::PlanInstall(*tables, properties, L"30001", refusal);
  if (!plan) return 0;
  if (plan->root != root) __builtin_trap();
  for (const msi::PlannedFile& file : plan->files) {
    if (file.windows_path.rfind(root, 0) != 0 || file.parts.empty()) __builtin_trap();
    for (const std::string& part : file.parts)
      if (part.empty() || part == "." || part == ".." || part.find_first_of("\\/") != std::string::npos)
        __builtin_trap();
  }
  std::wstring product_code;
  if (const auto rows = tables->Rows("Property", {"Property", "Value"}))
    for (const msi::Row& row : *rows)
      if (row[0] == "ProductCode") product_code = win::DecodeCodePage(win::kCodePageUtf8, row[1]);
  const auto own = msi::OwnRegistryKeys(L"30001", product_code);
  for (const msi::PlannedRegistryValue& value : plan->registry)
    if (!msi::IsOwnRegistryKey(value.root, value.key, own)) __builtin_trap();
  for (const msi::PlannedShortcut& shortcut : plan->shortcuts)
    if (shortcut.name.empty() || shortcut.name.find_first_of(L"\\/\n\r") != std::wstring::npos) __builtin_trap();
  return 0;
}
