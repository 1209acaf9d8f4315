/*
 * Starts companion programs from the program folder through ShellExecute, without waiting for
 * them. Each program is started only after its path resolves to a regular file.
 */
#include "foundation/companion_programs.h"

#include <filesystem>

#include "foundation/file_version.h"
#include "foundation/safe_sprintf.h"
#include "platform/win/process.h"

namespace foundation {
namespace {

bool IsPresent(const std::wstring& path) {
  const auto file = ResolveModuleFile(path);
  std::error_code ec;
  return file && std::filesystem::is_regular_file(*file, ec);
}

bool StartIfPresent(const std::wstring& path, const std::wstring& parameters, int show) {
  if (!IsPresent(path)) return false;
  // ShellExecute reports success with a value above 32; smaller values are error codes.
  return win::ShellExecute(L"open", path, parameters, L"", show) > 32;
}

}  // namespace

bool StartUrlProtocolRegistrar(const std::wstring& program_folder) {
  return StartIfPresent(program_folder + kRegistrarProgram, L"", win::SW_SHOWNORMAL);
}

int StartSiblingPrograms(const std::wstring& program_folder, long long instance_handle) {
  int started = 0;
  if (StartIfPresent(program_folder + kFirstSiblingProgram, L"", win::SW_SHOWNORMAL)) ++started;
  // The instance handle is passed as this program's only parameter, and the program is started
  // hidden.
  if (StartIfPresent(program_folder + kSecondSiblingProgram, SafeSprintf(L"%d", instance_handle),
                     win::SW_HIDE))
    ++started;
  return started;
}

}  // namespace foundation
