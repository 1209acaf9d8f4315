// The calling thread's last-error code (GetLastError / SetLastError).
#pragma once

#include "platform/win/error_codes.h"

namespace win {

DWORD GetLastError();
void SetLastError(DWORD error);

}  // namespace win
