// What the client tells the platform about the computer: processor, video controllers,
// DirectX version, Windows name and physical memory; and the Windows version helpers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/system_information.h"

namespace foundation {

struct VideoController {
  std::string description;  // UTF-8, cleaned by CleanVideoDescription
  std::uint64_t adapterRam = 0;
};

struct SystemInfo {
  std::string cpuName;
  VideoController video1;
  VideoController video2;
  std::string directXVersion;  // "DirectX 9.0"
  std::string osName;          // product name, " 32bit"/" 64bit", " SP1".." SP3"
  std::uint64_t memoryBytes = 0;  // physical memory plus 100 MiB
};

// The processor's identification instruction.
class CPUInfo {
 public:
  // On the process-wide source, or on one the caller keeps alive.
  CPUInfo();
  explicit CPUInfo(win::SystemInformation& source);
  virtual ~CPUInfo() = default;

  // Runs one leaf; the four registers are kept until the next call.
  void Cpuid(std::uint32_t leaf);
  const win::CpuidRegisters& Registers() const { return registers_; }
  // The brand text of leaves 0x80000002..0x80000004, up to its first NUL, spaces kept.
  std::string GetBrandString();

 private:
  std::shared_ptr<win::SystemInformation> owner_;
  win::SystemInformation& source_;
  win::CpuidRegisters registers_;
};

// Gathers SystemInfo once, at the client core's start.
class SystemInfoCollector {
 public:
  explicit SystemInfoCollector(
      std::shared_ptr<win::SystemInformation> source = win::CurrentSystemInformation());
  ~SystemInfoCollector() = default;

  // Fill, then copy the record into the caller's.
  void CollectInto(SystemInfo& info);
  // Fills every field that is still empty or zero.
  void Fill();
  // Opens the management connection; on success the record is emptied. False without it.
  bool Connect();

  bool connected() const { return connected_; }
  win::SystemInformation& source() const { return *source_; }
  const SystemInfo& info() const { return info_; }

 private:
  std::shared_ptr<win::SystemInformation> source_;
  SystemInfo info_;
  bool connected_ = false;
};

// The cleaned processor brand: bytes from 0x80 end the text, the first "(R)" and the first
// "(TM)" are removed, then trailing and leading spaces.
std::string GetCpuName(win::SystemInformation& source);
// Product name, " 64bit" or " 32bit", then " SP1" to " SP3"; an unknown part is left out.
std::string GetOsName(win::SystemInformation& source);
// One or two controllers in their order; none or more than two give an empty list.
std::vector<VideoController> GetVideoControllers(const SystemInfoCollector& collector);
// Removes the first "(R)" and "(TM)", turns the first "ATI" into "AMD", drops the first "@".
std::string CleanVideoDescription(std::string description);
// Total physical memory plus 100 MiB; 0 when the memory size cannot be read.
std::uint64_t GetPhysicalMemory(win::SystemInformation& source);

struct DirectXVersion {
  int major = 0;
  int minor = 0;
  char letter = ' ';
};
// From the versions of the DirectX files in the system folder; 0.0 when none is found.
DirectXVersion GetDirectXVersion();
// "major.minor", or empty without the collector's connection.
std::string GetDirectXVersionText(const SystemInfoCollector& collector);

// 1 Windows XP, 2 Server 2003, 3 Vista, 4 Windows 7, 5 Windows 8; 0 for anything else.
// The platform reports Windows 7.
int GetWindowsVersionIndex();
int GetWindowsVersionIndex(win::SystemInformation& source);

}  // namespace foundation
