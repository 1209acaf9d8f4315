// The top of a worker thread: an exception that escapes its work is logged in one line
// (the thread's name and what the exception said) instead of ending the process.
#pragma once

#include <functional>

namespace foundation {

// Runs `work`; true when it returned, false when it threw (and the line was logged).
bool RunCaught(const char* thread_name, const std::function<void()>& work) noexcept;

}  // namespace foundation
