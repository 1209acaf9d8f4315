#include "platform/httpdl/transfer_limits.h"

#include <mutex>

namespace httpdl {
namespace {

struct SharedLimits {
  std::mutex mutex;
  TransferLimits limits;
};

SharedLimits& Shared() {
  static SharedLimits shared;
  return shared;
}

}  // namespace

TransferLimits CurrentTransferLimits() {
  SharedLimits& shared = Shared();
  std::lock_guard lock(shared.mutex);
  return shared.limits;
}

void SetTransferLimits(const TransferLimits& limits) {
  SharedLimits& shared = Shared();
  std::lock_guard lock(shared.mutex);
  shared.limits = limits;
}

}  // namespace httpdl
