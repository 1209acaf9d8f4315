/*
 * Turns the legacy product's registered uninstall command into a quiet one and runs it to
 * completion.
 */
#include "foundation/legacy_product.h"

#include "foundation/registry_helpers.h"
#include "foundation/text_conversions.h"
#include "platform/win/process.h"

namespace foundation {

std::wstring MakeQuietUninstallCommand(const std::wstring& command) {
  static const std::wstring kFind = L"/X";
  static const std::wstring kReplacement = L"/q /X";
  std::wstring result = command;
  for (std::size_t at = result.find(kFind); at != std::wstring::npos;
       at = result.find(kFind, at + kReplacement.size())) {
    result.replace(at, kFind.size(), kReplacement);
  }
  return result;
}

bool RemoveLegacyProduct() {
  const std::wstring command = GetUninstallValue(kLegacyProductCode, kUninstallUninstallString);
  if (command.empty()) return false;
  // The command is run as ANSI text: what the ANSI code page cannot hold becomes "?".
  const std::string ansi = WideToAnsi(MakeQuietUninstallCommand(command));
  // After the round trip through ANSI, the process gets the command as the ANSI code page carries
  // it.
  auto process = win::CreateProcessFromCommandLine(AnsiToWide(ansi));
  if (!process) return false;
  process->Wait();
  return true;
}

}  // namespace foundation
