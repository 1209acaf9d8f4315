// Hardware ids of this computer and the machine code the web services identify it by.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/win/system_information.h"

namespace foundation {

// Index into the id table.
using HardwareIdKind = int;
inline constexpr HardwareIdKind kHardwareIdPermanentMac = 0;
inline constexpr HardwareIdKind kHardwareIdDiskSerial = 1;
inline constexpr HardwareIdKind kHardwareIdBaseboardSerial = 2;
inline constexpr HardwareIdKind kHardwareIdProcessorId = 3;
inline constexpr HardwareIdKind kHardwareIdBiosSerial = 4;
inline constexpr HardwareIdKind kHardwareIdBaseboardProduct = 5;
inline constexpr HardwareIdKind kHardwareIdMacAddress = 6;

// An id holds at most this many characters.
inline constexpr std::size_t kHardwareIdMaxLength = 127;

// Reads the id of one kind into `id`: 1 when an id was stored, 0 when the source has none,
// -1 for a kind outside 0 to 6.
int QueryHardwareId(win::SystemInformation& source, HardwareIdKind kind, std::wstring& id);

// Turns the source's text into the id in place; false only when kind 0 has no address.
bool NormalizeHardwareId(HardwareIdKind kind, std::wstring& text);

// The disk serial fix-up: 40 hex digits are decoded into 20 characters, the characters of every
// pair are swapped (an odd last character is lost) and spaces are removed.
void NormalizeDiskSerial(std::wstring& text);

// The ids of kinds 0, 1 and 2, read once on a collector thread of their own.
class HardwareIdStore {
 public:
  static constexpr std::chrono::milliseconds kDefaultWait{3300};

  // The process-wide store over the current system information; created on first use.
  static HardwareIdStore& Instance();

  // Starts the collector. A reader waits at most `wait` for it.
  explicit HardwareIdStore(std::shared_ptr<win::SystemInformation> source,
                           std::chrono::milliseconds wait = kDefaultWait);
  HardwareIdStore(const HardwareIdStore&) = delete;
  HardwareIdStore& operator=(const HardwareIdStore&) = delete;

  // The id of a kind as UTF-8 text; empty when the store has none or the collector is not
  // done within the wait.
  std::string Get(HardwareIdKind kind) const;
  bool ready() const;

 private:
  struct State;
  void StartCollector(std::shared_ptr<win::SystemInformation> source);
  static void Collect(const std::shared_ptr<State>& state, win::SystemInformation& source);

  std::shared_ptr<State> state_;
  std::chrono::milliseconds wait_;
};

// The machine code of one store: SHA-1 (upper-case hex) of the disk serial followed by the
// permanent MAC address. The first code computed is kept, so a reader that gave up waiting
// never makes later calls answer differently.
class MachineCode {
 public:
  explicit MachineCode(const HardwareIdStore& store) : store_(store) {}
  std::string Get();

 private:
  const HardwareIdStore& store_;
  std::mutex lock_;
  std::optional<std::string> code_;
};

// The process's machine code: 40 upper-case hex digits, the same for the whole process.
std::string GetMachineCode();

}  // namespace foundation
