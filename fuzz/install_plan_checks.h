// What every installation plan keeps to, whatever the package's tables say: every file lands
// below the game folder, every registry value in the game's own keys, every shortcut has a
// plain name. A broken rule stops the fuzzer.
#pragma once

#include <string>

#include "platform/msi/install_plan.h"
#include "platform/win/code_page.h"

namespace fuzz {

inline void CheckInstallPlan(const msi::InstallPlan& plan, const std::wstring& root, const msi::TableRows& tables,
                             const std::wstring& game_id) {
  if (plan.root != root) __builtin_trap();
  for (const msi::PlannedFile& file : plan.files) {
    if (file.windows_path.rfind(root, 0) != 0 || file.parts.empty()) __builtin_trap();
    for (const std::string& part : file.parts)
      if (part.empty() || part == "." || part == ".." || part.find_first_of("\\/") != std::string::npos)
        __builtin_trap();
  }
  std::wstring product_code;
  if (const auto rows = tables.Rows("Property", {"Property", "Value"}))
    for (const msi::Row& row : *rows)
      if (row[0] == "ProductCode") product_code = win::DecodeCodePage(win::kCodePageUtf8, row[1]);
  const auto own = msi::OwnRegistryKeys(game_id, product_code);
  for (const msi::PlannedRegistryValue& value : plan.registry)
    if (!msi::IsOwnRegistryKey(value.root, value.key, own)) __builtin_trap();
  for (const msi::PlannedShortcut& shortcut : plan.shortcuts)
    if (shortcut.name.empty() || shortcut.name.find_first_of(L"\\/\n\r") != std::wstring::npos) __builtin_trap();
}

}  // namespace fuzz
