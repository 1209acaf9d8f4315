#include "webservices/transfer_settings.h"

#include "platform/win/locked_value.h"

namespace webservices {
namespace {

win::LockedValue<TransferSettings>& Shared() {
  static win::LockedValue<TransferSettings> shared;
  return shared;
}

}  // namespace

TransferSettings CurrentTransferSettings() { return Shared().Get(); }

void SetTransferSettings(const TransferSettings& settings) { Shared().Set(settings); }

}  // namespace webservices
