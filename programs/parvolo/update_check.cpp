#include "programs/parvolo/update_check.h"

#include "foundation/program_paths.h"
#include "platform/win/process.h"
#include "webservices/client_version.h"

namespace parvolo {

bool IsUpdateNeeded() {
  webservices::NewClientInfo info;
  return info.IsNewerThanFile(foundation::GetProgramFileName(true));
}

bool LaunchUpdater(const std::wstring& program_folder) {
  return win::ShellExecute(L"open", program_folder + kUpdateProgram, L"", L"", win::SW_SHOWNORMAL) > 32;
}

}  // namespace parvolo
