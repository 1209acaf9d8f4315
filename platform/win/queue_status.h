// What waits in the calling thread's message queue, without serving it.
#pragma once

#include "platform/win/window_types.h"

namespace win {

inline constexpr UINT QS_POSTMESSAGE = 0x0008;
inline constexpr UINT QS_SENDMESSAGE = 0x0040;

// The kinds (of `flags`) waiting in the calling thread's queue, in the high word; nothing
// is served. No record is kept of what is new since the last look: the low word repeats
// the high one.
DWORD GetQueueStatus(UINT flags);

}  // namespace win
