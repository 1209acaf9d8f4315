/*
 * Registers the main program as the handler of a URL scheme in two places: the scheme's keys under
 * HKEY_CLASSES_ROOT and the desktop's scheme handler. GetMainProgramPath gives the path that both
 * registrations take. Each Register function first checks whether its registration is already in
 * place, and if so returns true without writing. On failure, each logs one error line and returns
 * false.
 */
#include "registrar/url_protocol_registration.h"

#include <glog/logging.h>

#include "foundation/file_version.h"
#include "foundation/program_paths.h"
#include "foundation/registry_helpers.h"
#include "foundation/safe_sprintf.h"
#include "foundation/string_helpers.h"
#include "foundation/text_conversions.h"
#include "foundation/url_protocol.h"
#include "platform/win/desktop_scheme.h"
#include "platform/win/paths.h"

namespace registrar {

std::string MakeProtocolDescription(const std::string& scheme) {
  return foundation::SafeSprintf("URL:%s protocol", scheme);
}

std::string GetMainProgramPath() {
  // Falls back to this unresolved path when ResolveModuleFile finds no file, so a path is returned
  // even when no program is there.
  const std::wstring path = foundation::GetProgramFolderW() + kMainProgramName;
  const auto file = foundation::ResolveModuleFile(path);
  return foundation::WideToAnsi(file ? win::ToWindowsPath(*file) : path);
}

bool RegisterUrlProtocol(const std::string& scheme, const std::string& program_path) {
  // A full match skips every write.
  if (foundation::IsUrlProtocolRegistered(scheme, program_path)) return true;
  const std::string icon = foundation::FileNameFromPath(program_path);
  const struct {
    std::string key;
    const char* value;
    std::string text;
  } writes[] = {
      {scheme, "", MakeProtocolDescription(scheme)},
      {scheme, "URL Protocol", " "},
      {scheme + "\\DefaultIcon", "", icon},
      {scheme + "\\Shell\\Open\\Command", "", foundation::MakeUrlProtocolCommand(program_path)},
  };
  // Stops at the first failed write; the values written before it stay in place.
  for (const auto& write : writes) {
    if (!foundation::WriteRegStringIfChanged(win::HKEY_CLASSES_ROOT, write.key, write.value, write.text)) {
      LOG(ERROR) << "the URL scheme could not be registered: HKEY_CLASSES_ROOT\\" << write.key << " value \""
                 << write.value << "\" could not be written";
      return false;
    }
  }
  return true;
}

bool RegisterDesktopHandler(const std::string& scheme, const std::string& program_path) {
  const auto program = foundation::ResolveModuleFile(foundation::AnsiToWide(program_path));
  // The desktop handler needs a file that exists, unlike the registry keys, which take the path as
  // given.
  if (!program) {
    LOG(ERROR) << "the URL scheme was not given to the desktop: no program at " << program_path;
    return false;
  }
  if (win::IsDesktopSchemeHandler(scheme, *program)) return true;
  std::string failure;
  if (!win::RegisterDesktopSchemeHandler(scheme, *program, &failure)) {
    LOG(ERROR) << "the URL scheme was not given to the desktop: " << failure;
    return false;
  }
  return true;
}

}  // namespace registrar
