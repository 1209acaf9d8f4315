/*
 * Keeps the process's transfer limits in one shared value made on first use; CurrentTransferLimits
 * returns it by value and SetTransferLimits replaces it whole.
 */
#include "platform/httpdl/transfer_limits.h"

#include "platform/win/locked_value.h"

namespace httpdl {
namespace {

win::LockedValue<TransferLimits>& Shared() {
  static win::LockedValue<TransferLimits> shared;
  return shared;
}

}  // namespace

TransferLimits CurrentTransferLimits() { return Shared().Get(); }

void SetTransferLimits(const TransferLimits& limits) { Shared().Set(limits); }

}  // namespace httpdl
