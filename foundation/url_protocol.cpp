/*
 * Checks whether a URL scheme is wired to a program. The registry check compares the scheme's open
 * command with the quoted form MakeUrlProtocolCommand builds; the in-place check then also asks
 * the desktop layer whether the resolved program file handles the scheme.
 */
#include "foundation/url_protocol.h"

#include "foundation/file_version.h"
#include "foundation/registry_helpers.h"
#include "foundation/text_conversions.h"
#include "platform/win/desktop_scheme.h"

namespace foundation {

std::string MakeUrlProtocolCommand(const std::string& program_path) {
  return "\"" + program_path + "\" \"%1\"";
}

bool IsUrlProtocolRegistered(const std::string& scheme, const std::string& program_path) {
  if (ReadRegStringA(win::HKEY_CLASSES_ROOT, scheme, "").empty()) return false;
  const std::string command = ReadRegStringA(win::HKEY_CLASSES_ROOT, scheme + "\\Shell\\Open\\Command", "");
  return command == MakeUrlProtocolCommand(program_path);
}

bool IsUrlSchemeInPlace(const std::string& scheme, const std::string& program_path) {
  if (!IsUrlProtocolRegistered(scheme, program_path)) return false;
  // A program path that cannot be resolved fails the check before the desktop is asked.
  const auto program = ResolveModuleFile(AnsiToWide(program_path));
  return program && win::IsDesktopSchemeHandler(scheme, *program);
}

}  // namespace foundation
