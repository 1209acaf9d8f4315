// What the host tells about the machine: processor (CPUID), memory, video controllers, the
// operating system, the fixed disk's serial, the network adapter's permanent address and the
// board's identification. The system's code reads it through SystemInformation, which tests
// replace; HostSystemInformation reads the real machine (sysinfo, /sys, /etc/os-release and
// the PCI id list). Every source may fail, as in a container without disks or adapters: text
// is then empty and numbers absent, and the caller decides.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace win {

struct CpuidRegisters {
  std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

struct VideoControllerInfo {
  std::string description;       // UTF-8
  std::uint64_t adapter_ram = 0;  // bytes; 0 when unknown
};

inline constexpr std::uint32_t VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr std::uint32_t VER_PLATFORM_WIN32_NT = 2;

// The part of GetVersionExW's answer the system looks at.
struct OsVersionInfo {
  std::uint32_t platform_id = 0;
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t build = 0;
};

class SystemInformation {
 public:
  virtual ~SystemInformation() = default;

  // Whether the management interface (the counterpart of a WMI connection) is usable.
  virtual bool ManagementAvailable() = 0;
  // The processor's identification instruction for one leaf; zeros when unsupported.
  virtual CpuidRegisters Cpuid(std::uint32_t leaf) = 0;
  // Total physical memory in bytes (GlobalMemoryStatusEx's total).
  virtual std::optional<std::uint64_t> TotalPhysicalMemory() = 0;
  // The video controllers in the system's order; empty when none is known.
  virtual std::vector<VideoControllerInfo> VideoControllers() = 0;
  // The operating system's product name (UTF-8); empty when unknown.
  virtual std::string OsProductName() = 0;
  // Whether the system is 64-bit (the counterpart of a WOW64 system folder).
  virtual bool Is64BitSystem() = 0;
  // The service pack number as CSDVersion holds it (0x100 for SP1); absent when none.
  virtual std::optional<std::uint32_t> ServicePackVersion() = 0;
  // The Windows version the platform reports.
  virtual OsVersionInfo GetVersionEx() = 0;
  // Serial number of the first fixed disk that has one, as the device reports it.
  virtual std::string DiskSerial() = 0;
  // Permanent address of the first physical network adapter that gives one, as upper-case
  // hex without separators.
  virtual std::string PermanentMacAddress() = 0;
  // Current address of the first physical network adapter, "XX:XX:XX:XX:XX:XX".
  virtual std::string MacAddress() = 0;
  // Board and firmware identification (SMBIOS); empty when unreadable.
  virtual std::string BaseboardSerial() = 0;
  virtual std::string BaseboardProduct() = 0;
  virtual std::string BiosSerial() = 0;
};

// Where HostSystemInformation reads; tests point it at a tree of their own.
struct HostLocations {
  std::filesystem::path sys = "/sys";
  std::filesystem::path dev = "/dev";
  std::filesystem::path pci_ids = "/usr/share/misc/pci.ids";
  std::vector<std::filesystem::path> os_release = {"/etc/os-release", "/usr/lib/os-release"};
};

// The real machine. It reports Windows 7 (NT 6.1, build 7601) as the running Windows
// version, a version that the system recognises, and no service pack.
class HostSystemInformation : public SystemInformation {
 public:
  explicit HostSystemInformation(HostLocations locations = {});

  bool ManagementAvailable() override;
  CpuidRegisters Cpuid(std::uint32_t leaf) override;
  std::optional<std::uint64_t> TotalPhysicalMemory() override;
  std::vector<VideoControllerInfo> VideoControllers() override;
  std::string OsProductName() override;
  bool Is64BitSystem() override;
  std::optional<std::uint32_t> ServicePackVersion() override;
  OsVersionInfo GetVersionEx() override;
  std::string DiskSerial() override;
  std::string PermanentMacAddress() override;
  std::string MacAddress() override;
  std::string BaseboardSerial() override;
  std::string BaseboardProduct() override;
  std::string BiosSerial() override;

 private:
  // Physical adapters (those with a device behind them) in name order.
  std::vector<std::string> PhysicalAdapters() const;
  // The adapter's current address from sysfs, upper case with colons; "" when unreadable.
  std::string MacAddressOf(const std::string& adapter) const;
  std::string DmiValue(const char* name) const;

  HostLocations locations_;
};

// The process-wide source the system reads; a HostSystemInformation unless replaced.
std::shared_ptr<SystemInformation> CurrentSystemInformation();
// Replaces the process-wide source; null restores the host's.
void SetSystemInformation(std::shared_ptr<SystemInformation> source);

// The permanent address of one network interface (ETHTOOL_GPERMADDR) as upper-case hex,
// two digits a byte; absent when the interface cannot be asked or gives no address.
std::optional<std::string> GetPermanentMacAddress(const std::string& interface_name);

// GetSystemDirectoryW and GetWindowsDirectoryW: Windows paths on drive C.
std::wstring GetSystemDirectory();
std::wstring GetWindowsDirectory();

}  // namespace win
