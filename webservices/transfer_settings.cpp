#include "webservices/transfer_settings.h"

#include <mutex>

namespace webservices {
namespace {

struct SharedSettings {
  std::mutex mutex;
  TransferSettings settings;
};

SharedSettings& Shared() {
  static SharedSettings shared;
  return shared;
}

}  // namespace

TransferSettings CurrentTransferSettings() {
  SharedSettings& shared = Shared();
  std::lock_guard lock(shared.mutex);
  return shared.settings;
}

void SetTransferSettings(const TransferSettings& settings) {
  SharedSettings& shared = Shared();
  std::lock_guard lock(shared.mutex);
  shared.settings = settings;
}

}  // namespace webservices
