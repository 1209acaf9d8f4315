/*
 * Keeps one error code per thread, initially ERROR_SUCCESS in each thread.
 */
#include "platform/win/last_error.h"

namespace win {
namespace {

thread_local DWORD last_error = ERROR_SUCCESS;

}  // namespace

DWORD GetLastError() { return last_error; }

void SetLastError(DWORD error) { last_error = error; }

}  // namespace win
