/*
 * Tests HostSystemInformation, which reports video controllers, disk serials, network addresses,
 * board values and the OS name read from sysfs, /dev, a PCI id list and os-release. The FakeHost
 * fixture points a HostLocations at a fresh folder and writes files and symlinks there. It then
 * builds a HostSystemInformation over those locations, so each case controls exactly what the
 * reader sees. The remaining tests read the real machine, query permanent addresses of named
 * interfaces and swap the process-wide instance.
 */
#include "platform/win/system_information.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/scoped_root.h"

namespace {

namespace fs = std::filesystem;

// A host tree of its own (sys, dev, pci.ids, os-release) under the test's root.
class FakeHost : public testing::Test {
 protected:
  void SetUp() override {
    base_ = test_support::TestOwnFolder();
    fs::create_directories(base_);
    locations_.sys = base_ / "sys";
    locations_.dev = base_ / "dev";
    locations_.pci_ids = base_ / "pci.ids";
    // os_release is set from a braced list holding just the fake file.
    locations_.os_release = {base_ / "os-release"};
  }

  void Write(const fs::path& relative, const std::string& text) {
    const fs::path path = base_ / relative;
    fs::create_directories(path.parent_path());
    // Parent folders are made first, so any nested sysfs path can be written in one call.
    std::ofstream(path) << text;
  }
  void Link(const fs::path& relative, const fs::path& target) {
    const fs::path path = base_ / relative;
    fs::create_directories(path.parent_path());
    // The target is stored as given, so relative targets resolve against the link's own folder, as
    // in /dev/disk/by-id.
    fs::create_symlink(target, path);
  }
  // Built fresh on each call, so a test that rewrites a file and calls Host() again reads the new
  // contents.
  win::HostSystemInformation Host() const { return win::HostSystemInformation(locations_); }

  fs::path base_;
  win::HostLocations locations_;
};

// The list has vendor lines, tab-indented device lines, doubly indented subsystem lines and a
// class section starting with C.
const char kPciIds[] =
    "# comment\n"
    "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
    "\t67df  Ellesmere [Radeon RX 470/480/570/570X/580/580X/590]\n"
    "\t\t1002 0b31  Radeon RX 580\n"
    "10de  NVIDIA Corporation\n"
    "\t1c03  GP106 [GeForce GTX 1060 6GB]\n"
    "C 03  Display controller\n"
    "\t00  VGA compatible controller\n";

// Cards sort by number, card0, card2, card10, not by text.
TEST_F(FakeHost, VideoControllersComeFromDrmCardsInNumberOrderWithPciNames) {
  Write("pci.ids", kPciIds);
  Write("sys/class/drm/card10/device/vendor", "0x8086\n");
  Write("sys/class/drm/card10/device/device", "0x3e92\n");
  Write("sys/class/drm/card2/device/vendor", "0x1002\n");
  // The uppercase 67DF still matches the lowercase 67df in the list.
  Write("sys/class/drm/card2/device/device", "0x67DF\n");
  Write("sys/class/drm/card2/device/mem_info_vram_total", "8589934592\n");
  Write("sys/class/drm/card0/device/vendor", "0x10de\n");
  Write("sys/class/drm/card0/device/device", "0x1c03\n");
  // Connector entries such as card0-HDMI-A-1 and render nodes such as renderD128 are not
  // controllers.
  Write("sys/class/drm/card0-HDMI-A-1/device/vendor", "0x10de\n");
  Write("sys/class/drm/renderD128/device/vendor", "0x10de\n");
  // card3 has no vendor or device file, so it is left out; that gives 3 controllers.
  Write("sys/class/drm/card3/device/uevent", "DRIVER=simple-framebuffer\n");  // no PCI ids

  const auto controllers = Host().VideoControllers();
  ASSERT_EQ(controllers.size(), 3u);
  EXPECT_EQ(controllers[0].description, "NVIDIA Corporation GP106 [GeForce GTX 1060 6GB]");
  EXPECT_EQ(controllers[0].adapter_ram, 0u);
  EXPECT_EQ(controllers[1].description,
            "Advanced Micro Devices, Inc. [AMD/ATI] Ellesmere [Radeon RX "
            "470/480/570/570X/580/580X/590]");
  // 8589934592 is 2^33 bytes, above what 32 bits hold, so the value becomes 0xFFFFFFFF.
  EXPECT_EQ(controllers[1].adapter_ram, 0xFFFFFFFFu);  // capped to 32 bits
  // A vendor missing from the list gives vendor:device in lowercase hex without 0x.
  EXPECT_EQ(controllers[2].description, "8086:3e92");  // not listed: the numbers
}

TEST_F(FakeHost, VideoControllersWithoutPciIdListUseTheNumbers) {
  Write("sys/class/drm/card0/device/vendor", "0x10de\n");
  Write("sys/class/drm/card0/device/device", "0x1c03\n");
  Write("sys/class/drm/card0/device/mem_info_vram_total", "268435456\n");
  const auto controllers = Host().VideoControllers();
  ASSERT_EQ(controllers.size(), 1u);
  EXPECT_EQ(controllers[0].description, "10de:1c03");
  // 268435456 fits in 32 bits and passes through unchanged.
  EXPECT_EQ(controllers[0].adapter_ram, 268435456u);
}

// Every source is absent, so each reader gives an empty result instead of failing.
TEST_F(FakeHost, NoDrmGivesNoControllersNoDiskNoAdapter) {
  auto host = Host();
  EXPECT_TRUE(host.VideoControllers().empty());
  EXPECT_EQ(host.DiskSerial(), "");
  EXPECT_EQ(host.PermanentMacAddress(), "");
  EXPECT_EQ(host.MacAddress(), "");
  EXPECT_EQ(host.BaseboardSerial(), "");
  EXPECT_EQ(host.OsProductName(), "");
}

TEST_F(FakeHost, DiskSerialSkipsNonDisksAndRemovableDisks) {
  Write("sys/block/loop0/device/serial", "LOOP\n");
  Write("sys/block/loop0/removable", "0\n");
  Write("sys/block/sda/removable", "1\n");
  Write("sys/block/sda/device/serial", "USBSTICK\n");
  Write("sys/block/sdb/removable", "0\n");
  Write("sys/block/sdb/device/serial", "  WD-WCC4N1234567  \n");
  // loop0 is skipped as a non-disk even though it reports 0, and sda is skipped as removable.
  // sdb's serial is trimmed of its spaces.
  EXPECT_EQ(Host().DiskSerial(), "WD-WCC4N1234567");
}

TEST_F(FakeHost, DiskSerialOfAVirtioDiskLiesBesideTheDevice) {
  Write("sys/block/vda/removable", "0\n");
  Write("sys/block/vda/device/vendor", "0x1af4\n");
  // For this device the serial file sits in the block entry itself, not under device.
  Write("sys/block/vda/serial", "116663198390596\n");
  EXPECT_EQ(Host().DiskSerial(), "116663198390596");
}

TEST_F(FakeHost, DiskSerialFromDiskIdNamesOfTheFirstFixedDisk) {
  Write("sys/block/sda/removable", "0\n");
  Write("sys/block/sda/device/model", "disk without serial file\n");
  Write("sys/block/sdb/removable", "0\n");
  Write("sys/block/sdb/device/model", "second\n");
  Link("dev/disk/by-id/wwn-0x5002538e40a0b1c2", "../../sda");
  Link("dev/disk/by-id/ata-Samsung_SSD_860_EVO_500GB_S3Z1NB0K123456A-part1", "../../sda1");
  Link("dev/disk/by-id/ata-Samsung_SSD_860_EVO_500GB_S3Z1NB0K123456A", "../../sda");
  Link("dev/disk/by-id/ata-Other_Disk_ZZZ999", "../../sdb");
  // sda has no serial file, so its by-id names are used. The wwn- name and the -part1 partition
  // link are passed over, and the serial is the last underscore-separated part of the remaining
  // name. sdb's link is ignored because sda is the first fixed disk.
  EXPECT_EQ(Host().DiskSerial(), "S3Z1NB0K123456A");
}

TEST_F(FakeHost, AdaptersWithoutPermanentAddressFallBackToTheirCurrentAddress) {
  // Interfaces that do not exist on this machine: the ethtool request fails for them.
  Write("sys/class/net/lo/address", "00:00:00:00:00:00\n");  // virtual: no device
  Write("sys/class/net/zzfake1/address", "02:fc:00:00:00:01\n");
  Write("sys/class/net/zzfake1/device/vendor", "0x1af4\n");
  Write("sys/class/net/zzfake0/address", "00:00:00:00:00:00\n");
  Write("sys/class/net/zzfake0/device/vendor", "0x1af4\n");
  Write("sys/class/net/veth9/address", "aa:bb:cc:dd:ee:ff\n");  // virtual: no device
  auto host = Host();
  // Entries without a device folder count as virtual. zzfake0's all-zero address is passed over,
  // and zzfake1's address is uppercased with its colons dropped.
  EXPECT_EQ(host.PermanentMacAddress(), "02FC00000001");
  // MacAddress keeps the colon form and does not skip the all-zero value.
  EXPECT_EQ(host.MacAddress(), "00:00:00:00:00:00");  // the first physical adapter's
}

TEST_F(FakeHost, OsProductNameFromOsRelease) {
  Write("os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian \\\"12\\\" (bookworm)\"\n");
  // PRETTY_NAME wins over NAME; its surrounding quotes are removed and the escaped quotes inside
  // it are unescaped.
  EXPECT_EQ(Host().OsProductName(), "Debian \"12\" (bookworm)");
  Write("os-release", "NAME=Arch\n");
  // Without PRETTY_NAME, the unquoted NAME value is used as it stands.
  EXPECT_EQ(Host().OsProductName(), "Arch");
}

TEST_F(FakeHost, BoardAndFirmwareValuesFromDmi) {
  Write("sys/class/dmi/id/board_serial", "  BSN-42 \n");
  Write("sys/class/dmi/id/board_name", "X570 AORUS\n");
  Write("sys/class/dmi/id/product_serial", "SYS-7\n");
  auto host = Host();
  EXPECT_EQ(host.BaseboardSerial(), "BSN-42");
  EXPECT_EQ(host.BaseboardProduct(), "X570 AORUS");
  // The BIOS serial is read from product_serial. Surrounding spaces are trimmed, as BSN-42 shows.
  EXPECT_EQ(host.BiosSerial(), "SYS-7");
}

TEST(HostSystemInformation, ReadsThisMachine) {
  win::HostSystemInformation host;
  EXPECT_TRUE(host.ManagementAvailable());
  EXPECT_GT(host.TotalPhysicalMemory().value_or(0), 64u * 1024 * 1024);
  const win::OsVersionInfo version = host.GetVersionEx();
  EXPECT_EQ(version.platform_id, win::VER_PLATFORM_WIN32_NT);
  // The reported version is fixed at 6.1, whatever the host.
  EXPECT_EQ(version.major, 6u);
  EXPECT_EQ(version.minor, 1u);
  EXPECT_FALSE(host.ServicePackVersion());
  if (fs::exists("/etc/os-release")) {
    EXPECT_NE(host.OsProductName(), "");
  }
#if defined(__x86_64__)
  EXPECT_TRUE(host.Is64BitSystem());
  EXPECT_GE(host.Cpuid(0x80000000).eax, 0x80000004u);  // the brand string leaves exist
#endif
  const std::string permanent = host.PermanentMacAddress();
  EXPECT_EQ(permanent.size() % 2, 0u) << permanent;
  // The address is hex digit pairs in uppercase; an empty result also passes.
  EXPECT_EQ(permanent.find_first_not_of("0123456789ABCDEF"), std::string::npos) << permanent;
}

TEST(HostSystemInformation, PermanentAddressOfUnknownInterfacesIsAbsent) {
  EXPECT_FALSE(win::GetPermanentMacAddress("zz-no-such-if"));
  EXPECT_FALSE(win::GetPermanentMacAddress(""));
  // Neither an empty name nor one longer than an interface name may be has an address.
  EXPECT_FALSE(win::GetPermanentMacAddress(std::string(40, 'x')));
}

class FixedBoard : public win::HostSystemInformation {
 public:
  // Only the board serial is replaced; every other value still comes from the base class.
  std::string BaseboardSerial() override { return "FIXED"; }
};

TEST(CurrentSystemInformation, ReplacedByTestsAndRestored) {
  EXPECT_NE(dynamic_cast<win::HostSystemInformation*>(win::CurrentSystemInformation().get()),
            nullptr);
  win::SetSystemInformation(std::make_shared<FixedBoard>());
  EXPECT_EQ(win::CurrentSystemInformation()->BaseboardSerial(), "FIXED");
  // Passing null brings back a default instance, not the FixedBoard.
  win::SetSystemInformation(nullptr);
  EXPECT_EQ(dynamic_cast<FixedBoard*>(win::CurrentSystemInformation().get()), nullptr);
}

TEST(SystemDirectories, LieOnDriveC) {
  EXPECT_EQ(win::GetSystemDirectory(), L"C:\\windows\\system32");
  EXPECT_EQ(win::GetWindowsDirectory(), L"C:\\windows");
}

}  // namespace
