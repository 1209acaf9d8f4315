// A SystemInformation whose answers the test sets.
#pragma once

#include <cstring>
#include <map>

#include "platform/win/system_information.h"

namespace test_support {

// Every override returns the public field of the same meaning unchanged, so a test sets the fields
// before the code under test queries them; the defaults describe a 64-bit system with management
// available.
class FakeSystemInformation : public win::SystemInformation {
 public:
  bool management = true;
  // Keyed by leaf number; SetBrand fills three entries here, and a test may add other leaves
  // directly.
  std::map<std::uint32_t, win::CpuidRegisters> cpuid;
  std::optional<std::uint64_t> memory;
  std::vector<win::VideoControllerInfo> video;
  std::string product_name;
  bool is_64bit = true;
  std::optional<std::uint32_t> service_pack;
  win::OsVersionInfo version{win::VER_PLATFORM_WIN32_NT, 6, 1, 7601};
  std::string disk_serial, permanent_mac, mac, board_serial, board_product, bios_serial;

  // Lays a brand text into the leaves 0x80000002..0x80000004 (48 bytes, NUL-padded).
  void SetBrand(const std::string& brand) {
    char bytes[48] = {};
    // A brand longer than 48 bytes is cut off; one of exactly 48 bytes leaves no terminating NUL
    // in the leaves.
    std::memcpy(bytes, brand.data(), std::min<std::size_t>(brand.size(), 48));
    for (std::uint32_t i = 0; i < 3; ++i) {
      win::CpuidRegisters r;
      // Each leaf carries 16 consecutive brand bytes in eax, ebx, ecx, edx order, so leaf
      // 0x80000003 holds bytes 16 to 31.
      std::memcpy(&r.eax, bytes + 16 * i, 4);
      std::memcpy(&r.ebx, bytes + 16 * i + 4, 4);
      std::memcpy(&r.ecx, bytes + 16 * i + 8, 4);
      std::memcpy(&r.edx, bytes + 16 * i + 12, 4);
      cpuid[0x80000002 + i] = r;
    }
  }

  bool ManagementAvailable() override { return management; }
  win::CpuidRegisters Cpuid(std::uint32_t leaf) override {
    const auto found = cpuid.find(leaf);
    // A leaf that was never set returns value-initialized registers rather than failing.
    return found == cpuid.end() ? win::CpuidRegisters{} : found->second;
  }
  std::optional<std::uint64_t> TotalPhysicalMemory() override { return memory; }
  std::vector<win::VideoControllerInfo> VideoControllers() override { return video; }
  std::string OsProductName() override { return product_name; }
  bool Is64BitSystem() override { return is_64bit; }
  std::optional<std::uint32_t> ServicePackVersion() override { return service_pack; }
  win::OsVersionInfo GetVersionEx() override { return version; }
  std::string DiskSerial() override { return disk_serial; }
  std::string PermanentMacAddress() override { return permanent_mac; }
  std::string MacAddress() override { return mac; }
  std::string BaseboardSerial() override { return board_serial; }
  std::string BaseboardProduct() override { return board_product; }
  std::string BiosSerial() override { return bios_serial; }
};

}  // namespace test_support
