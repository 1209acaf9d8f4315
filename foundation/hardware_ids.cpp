/*
 * Reads hardware ids from a win::SystemInformation source and normalises each one according to its
 * kind. HardwareIdStore's constructor starts a detached collector thread, which reads kinds 0 to 2
 * once and publishes them under the state's mutex. Get blocks on the condition variable until
 * then, or until its wait runs out. The store and the thread share ownership of State through
 * shared_ptr, so the thread may finish after the store is gone. MachineCode hashes the disk serial
 * and the permanent MAC on its first Get and keeps that value.
 */
#include "foundation/hardware_ids.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cwctype>
#include <system_error>
#include <thread>

#include "foundation/digests.h"
#include "foundation/thread_guard.h"
#include "platform/win/code_page.h"
#include "platform/win/percent_decoding.h"

namespace foundation {
namespace {

void RemoveAll(std::wstring& text, wchar_t what) {
  text.erase(std::remove(text.begin(), text.end(), what), text.end());
}

// WMI's ProcessorId: the feature flags (EDX) and the signature (EAX) of leaf 1.
std::string ProcessorId(win::SystemInformation& source) {
  const win::CpuidRegisters leaf1 = source.Cpuid(1);
  // All-zero registers are taken as no answer and give an empty id.
  if (leaf1.eax == 0 && leaf1.edx == 0) return {};
  char text[17];
  // Example: EDX 0xBFEBFBFF and EAX 0x000906EA give "BFEBFBFF000906EA"; the 17-byte buffer holds
  // 16 digits and the terminator.
  std::snprintf(text, sizeof text, "%08X%08X", leaf1.edx, leaf1.eax);
  return text;
}

std::string SourceText(win::SystemInformation& source, HardwareIdKind kind) {
  switch (kind) {
    case kHardwareIdPermanentMac: return source.PermanentMacAddress();
    case kHardwareIdDiskSerial: return source.DiskSerial();
    case kHardwareIdBaseboardSerial: return source.BaseboardSerial();
    case kHardwareIdProcessorId: return ProcessorId(source);
    case kHardwareIdBiosSerial: return source.BiosSerial();
    case kHardwareIdBaseboardProduct: return source.BaseboardProduct();
    // Kind 6 and any other value fall to the plain MAC address; QueryHardwareId has already
    // refused kinds outside the range.
    default: return source.MacAddress();
  }
}

}  // namespace

int QueryHardwareId(win::SystemInformation& source, HardwareIdKind kind, std::wstring& id) {
  // Relies on the kinds forming the contiguous range 0 to 6.
  if (kind < kHardwareIdPermanentMac || kind > kHardwareIdMacAddress) return -1;
  // Cleared first, so a 0 result always leaves id empty.
  id.clear();
  std::wstring text = win::DecodeCodePage(win::kCodePageUtf8, SourceText(source, kind));
  if (text.empty()) return 0;
  // Truncated to kHardwareIdMaxLength before normalising; a 40-digit disk serial fits within this
  // limit.
  text.resize(std::min(text.size(), kHardwareIdMaxLength));
  if (!NormalizeHardwareId(kind, text)) return 0;
  id = std::move(text);
  return 1;
}

bool NormalizeHardwareId(HardwareIdKind kind, std::wstring& text) {
  switch (kind) {
    case kHardwareIdPermanentMac:
      return !text.empty();  // the adapter's permanent address, already in hex
    case kHardwareIdDiskSerial:
      NormalizeDiskSerial(text);
      return true;
    case kHardwareIdMacAddress:
      RemoveAll(text, L':');
      return true;
    default:
      RemoveAll(text, L' ');
      return true;
  }
}

void NormalizeDiskSerial(std::wstring& text) {
  // Only a text of exactly 40 hex digits is taken as encoded: each pair becomes one character, so
  // "57" becomes L'W'.
  if (text.size() == 40 &&
      std::all_of(text.begin(), text.end(), [](wchar_t c) { return win::HexDigitValue(c) >= 0; })) {
    std::wstring decoded;
    for (std::size_t i = 0; i < 40; i += 2)
      decoded += static_cast<wchar_t>(win::HexDigitValue(text[i]) * 16 + win::HexDigitValue(text[i + 1]));
    text = std::move(decoded);
  }
  if (text.size() % 2 != 0) text.pop_back();  // swapped with the terminating NUL
  // Example: "iDks" becomes "Disk", since "iD" swaps to "Di" and "ks" to "sk".
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) std::swap(text[i], text[i + 1]);
  RemoveAll(text, L' ');
}

struct HardwareIdStore::State {
  mutable std::mutex lock;
  std::condition_variable done;
  bool ready = false;
  std::map<HardwareIdKind, std::string> ids;
};

HardwareIdStore& HardwareIdStore::Instance() {
  static HardwareIdStore store(win::CurrentSystemInformation());
  return store;
}

HardwareIdStore::HardwareIdStore(std::shared_ptr<win::SystemInformation> source,
                                 std::chrono::milliseconds wait)
    : state_(std::make_shared<State>()), wait_(wait) {
  // state_ is already built by the member initialiser, so the thread can copy the shared pointer.
  StartCollector(std::move(source));
}

void HardwareIdStore::StartCollector(std::shared_ptr<win::SystemInformation> source) {
  try {
    std::thread([state = state_, source = std::move(source)] {
      // When RunCaught reports false, the collector marks the state ready itself, so readers stop
      // waiting early and get empty ids.
      if (RunCaught("hardware id collector", [&] { Collect(state, *source); })) return;
      // A failed collection leaves the ids empty; readers stop waiting.
      {
        std::lock_guard<std::mutex> guard(state->lock);
        state->ready = true;
      }
      state->done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    // No collector: the store stays empty and readers get "" after their wait.
  }
}

void HardwareIdStore::Collect(const std::shared_ptr<State>& state, win::SystemInformation& source) {
  std::map<HardwareIdKind, std::string> ids;
  for (HardwareIdKind kind :
       {kHardwareIdPermanentMac, kHardwareIdDiskSerial, kHardwareIdBaseboardSerial}) {
    std::wstring id;
    // The result is ignored, so a kind without an id is stored as an empty string.
    QueryHardwareId(source, kind, id);
    ids[kind] = win::EncodeCodePage(win::kCodePageUtf8, id);
  }
  {
    std::lock_guard<std::mutex> guard(state->lock);
    // The ids and ready are published together under the lock, so a reader that sees ready also
    // sees all three ids.
    state->ids = std::move(ids);
    state->ready = true;
  }
  // Notified after the lock is released, so woken readers don't block on it at once.
  state->done.notify_all();
}

std::string HardwareIdStore::Get(HardwareIdKind kind) const {
  std::unique_lock<std::mutex> guard(state_->lock);
  // The predicate form rechecks ready after spurious wakeups and returns false only on timeout. A
  // store without a collector therefore waits the full wait_ and then returns empty.
  if (!state_->done.wait_for(guard, wait_, [&] { return state_->ready; })) return {};
  const auto found = state_->ids.find(kind);
  return found == state_->ids.end() ? std::string() : found->second;
}

bool HardwareIdStore::ready() const {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->ready;
}

std::string MachineCode::Get() {
  // The lock makes concurrent first calls compute the code once. A caller arriving during the
  // first computation may wait through both store waits.
  std::lock_guard<std::mutex> guard(lock_);
  if (!code_) {
    const std::string disk_serial = store_.Get(kHardwareIdDiskSerial);
    const std::string mac = store_.Get(kHardwareIdPermanentMac);
    // Kept even when both ids came back empty after a timeout; the code is then the SHA-1 of empty
    // text for the rest of the process.
    code_ = Sha1Hex(disk_serial + mac);
  }
  return *code_;
}

std::string GetMachineCode() {
  // A function-local static is built once, and thread-safely, over the process-wide store.
  static MachineCode code(HardwareIdStore::Instance());
  return code.Get();
}

}  // namespace foundation
