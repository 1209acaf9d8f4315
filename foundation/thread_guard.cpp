/*
 * Runs a worker's function inside a catch-all, so any exception becomes one logged line and a
 * false return instead of escaping the noexcept boundary.
 */
#include "foundation/thread_guard.h"

#include <glog/logging.h>

#include <exception>

namespace foundation {

bool RunCaught(const char* thread_name, const std::function<void()>& work) noexcept {
  try {
    // An empty function counts as having returned.
    if (work) work();
    return true;
  } catch (const std::exception& error) {
    LOG(ERROR) << thread_name << ": an exception ended its work and was caught: " << error.what();
  } catch (...) {
    LOG(ERROR) << thread_name << ": an exception of unknown type ended its work and was caught";
  }
  return false;
}

}  // namespace foundation
