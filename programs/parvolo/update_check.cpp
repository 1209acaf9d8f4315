/*
 * Runs one bounded version query using a copy of the current transfer settings, and starts the
 * update program from the program folder.
 */
#include "programs/parvolo/update_check.h"

#include <algorithm>

#include "foundation/program_paths.h"
#include "platform/win/process.h"
#include "webservices/client_version.h"
#include "webservices/transfer_settings.h"

namespace parvolo {

UpdateCheck CheckForUpdate(std::chrono::milliseconds bound) {
  webservices::TransferSettings transfer = webservices::CurrentTransferSettings();
  transfer.attempts = 1;
  transfer.total_timeout = bound;
  // A 10000 ms connect timeout with a 4000 ms bound becomes 4000; a shorter one is kept.
  transfer.connect_timeout = std::min(transfer.connect_timeout, bound);
  webservices::NewClientInfo info;
  const bool newer = info.IsNewerThanFile(foundation::GetProgramFileName(true), &transfer);
  // Unless found is 1, the comparison result is ignored.
  if (info.found != 1) return UpdateCheck::kNoAnswer;
  return newer ? UpdateCheck::kNewer : UpdateCheck::kCurrent;
}

bool LaunchUpdater(const std::wstring& program_folder) {
  // ShellExecute returns a value above 32 on success.
  return win::ShellExecute(L"open", program_folder + kUpdateProgram, L"", L"", win::SW_SHOWNORMAL) > 32;
}

}  // namespace parvolo
