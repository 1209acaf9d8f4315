// The mark of an installer that was started and not yet seen to end: a file in the task's
// status folder, so that an install cut short (the client and its installer killed) is known
// as such at the next start.
#pragma once

#include <string>

namespace games {

// The mark's file: the task's status folder + "installing".
std::wstring InstallMarkOf(const std::string& taskKey);
// Writes the mark (the status folder made when missing); false when it cannot be written.
bool MarkInstallStarted(const std::string& taskKey);
// Removes the mark, when there is one.
void MarkInstallEnded(const std::string& taskKey);
// True when an installer of the task's package was started and its end never seen.
bool InstallWasCutShort(const std::string& taskKey);

}  // namespace games
