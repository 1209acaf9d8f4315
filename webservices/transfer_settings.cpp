/*
 * Keeps one process-wide TransferSettings, made on first use, behind a win::LockedValue. Readers
 * get a copy, and the setter replaces it whole.
 */
#include "webservices/transfer_settings.h"

#include "platform/win/locked_value.h"

namespace webservices {
namespace {

win::LockedValue<TransferSettings>& SharedSettings() {
  static win::LockedValue<TransferSettings> shared;
  return shared;
}

}  // namespace

TransferSettings CurrentTransferSettings() { return SharedSettings().Get(); }

void SetTransferSettings(const TransferSettings& settings) { SharedSettings().Set(settings); }

}  // namespace webservices
