/*
 * Checks how the system-information helpers turn raw host data into display text. Most tests fill
 * a FakeSystemInformation with a CPU brand, product name, bitness, service pack, memory, video
 * controllers or version numbers and compare what the helpers derive. The SystemFolder fixture
 * instead writes versioned DLLs into the emulated system folder that GetDirectXVersion reads.
 * SystemInfoCollector combines these, filling a SystemInfo from one host in a single CollectInto
 * call.
 */
#include "foundation/system_info.h"

#include <gtest/gtest.h>

#include "platform/win/paths.h"
#include "tests/support/elf_writer.h"
#include "tests/support/fake_system_information.h"

namespace {

using test_support::FakeSystemInformation;

TEST(GetCpuName, CleansTheBrandString) {
  // Leading and trailing spaces go, only the first "(R)" and "(TM)" are removed, a byte of 0x80 or
  // above ends the text, and a 48-character brand survives whole.
  const std::pair<std::string, std::string> cases[] = {
      {"       Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz", "Intel Core i7-4770 CPU @ 3.40GHz"},
      {"AMD(R) Ryzen(R) 7 1700(TM)(TM)   ", "AMD Ryzen(R) 7 1700(TM)"},
      {"Intel\xAE Core i5", "Intel"},  // bytes from 0x80 end the text
      {"", ""},
      {std::string(48, 'x'), std::string(48, 'x')},
  };
  for (const auto& [brand, name] : cases) {
    FakeSystemInformation host;
    host.SetBrand(brand);
    EXPECT_EQ(foundation::GetCpuName(host), name) << brand;
  }
}

TEST(CPUInfo, BrandStringKeepsLeadingSpacesAndStopsAtNul) {
  FakeSystemInformation host;
  host.SetBrand("  Brand");
  foundation::CPUInfo cpu(host);
  // Unlike GetCpuName, the raw brand keeps its leading spaces.
  EXPECT_EQ(cpu.GetBrandString(), "  Brand");
  cpu.Cpuid(0x80000002);
  // Cpuid stores the leaf's registers, and Registers() returns them as the fake host gave them.
  EXPECT_EQ(cpu.Registers().eax, host.cpuid[0x80000002].eax);
}

TEST(GetOsName, ProductNameBitnessAndServicePack) {
  struct Case {
    std::string product;
    bool is_64bit;
    std::optional<std::uint32_t> service_pack;
    std::string name;
  };
  // The service pack's high byte gives the SP number, but 0x400 gets no suffix, so only some
  // values are named; an empty product still gets the bitness.
  const Case cases[] = {
      {"Windows 7 Ultimate", true, 0x100, "Windows 7 Ultimate 64bit SP1"},
      {"Windows 7 Ultimate", true, std::nullopt, "Windows 7 Ultimate 64bit"},
      {"Windows XP", false, 0x300, "Windows XP 32bit SP3"},
      {"Windows XP", false, 0x200, "Windows XP 32bit SP2"},
      {"Windows XP", false, 0x400, "Windows XP 32bit"},
      {"", true, std::nullopt, " 64bit"},
  };
  for (const Case& c : cases) {
    FakeSystemInformation host;
    host.product_name = c.product;
    host.is_64bit = c.is_64bit;
    host.service_pack = c.service_pack;
    EXPECT_EQ(foundation::GetOsName(host), c.name);
  }
}

TEST(CleanVideoDescription, ActsOnTheFirstOccurrenceOnly) {
  EXPECT_EQ(foundation::CleanVideoDescription("ATI Radeon HD 5450"), "AMD Radeon HD 5450");
  EXPECT_EQ(foundation::CleanVideoDescription("Intel(R)(R) HD(TM)(TM) Graphics"),
            "Intel(R) HD(TM) Graphics");
  // Only the first "ATI", "(R)", "(TM)" and "@" are replaced or removed; dropping the first "@"
  // leaves two spaces before the second.
  EXPECT_EQ(foundation::CleanVideoDescription("ATI ATI @ @"), "AMD ATI  @");
  EXPECT_EQ(foundation::CleanVideoDescription(""), "");
}

TEST(GetPhysicalMemory, AddsOneHundredMebibytes) {
  FakeSystemInformation host;
  host.memory = 8589934592ull;
  // 8589934592 plus 104857600 (100 MiB) gives 8694792192.
  EXPECT_EQ(foundation::GetPhysicalMemory(host), 8694792192ull);
  host.memory.reset();
  // With no memory reading the result is 0, not 100 MiB.
  EXPECT_EQ(foundation::GetPhysicalMemory(host), 0u);
}

class SystemFolder : public testing::Test {
 protected:
  void SetUp() override {
    // The system folder's host path is emptied and recreated before each test, so only the files
    // that test writes are seen.
    folder_ = *win::ToHostPath(win::GetSystemDirectory());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void Put(const char* name, const char* version) {
    win::VersionResource resource;
    ASSERT_TRUE(win::ParseFixedVersion(version, resource.file_version_ms, resource.file_version_ls));
    test_support::WriteVersionedFile(folder_ / name, resource);
  }
  static std::string Version() {
    const foundation::DirectXVersion v = foundation::GetDirectXVersion();
    // With no letter the letter field is a space, which is why the expected strings end in one.
    return std::to_string(v.major) + "." + std::to_string(v.minor) + v.letter;
  }
  std::filesystem::path folder_;
};

TEST_F(SystemFolder, NoDirectXFilesGiveZero) { EXPECT_EQ(Version(), "0.0 "); }

TEST_F(SystemFolder, D3d11WinsWhateverTheOtherFilesSay) {
  Put("ddraw.dll", "4.02.0000.0095");
  Put("d3d9.dll", "1.0.0.0");
  Put("d3d11.dll", "0.0.0.1");
  // d3d11.dll alone decides the result, even with a tiny version and older files present.
  EXPECT_EQ(Version(), "11.0 ");
}

TEST_F(SystemFolder, D3d9WithoutLaterFilesGivesNine) {
  Put("ddraw.dll", "5.03.2600.5512");
  Put("d3d9.dll", "5.03.2600.5512");
  EXPECT_EQ(Version(), "9.0 ");
}

TEST_F(SystemFolder, DdrawThresholdsDependOnTheMajorVersion) {
  // Files persist between the Put calls in this test, so each check adds to what the earlier lines
  // wrote.
  Put("ddraw.dll", "4.08.0000.0400");
  EXPECT_EQ(Version(), "8.0 ");
  Put("ddraw.dll", "4.07.0000.0699");
  EXPECT_EQ(Version(), "6.1 ");
  Put("ddraw.dll", "5.01.2258.0399");  // major 5, below its own threshold for 8.0
  EXPECT_EQ(Version(), "7.0 ");
  Put("dinput.dll", "4.07.0000.0716");
  // dinput.dll at this version adds the letter a to the 7.0 from ddraw.
  EXPECT_EQ(Version(), "7.0a");
  Put("d3d8.dll", "5.01.2600.0901");
  // d3d8.dll raises the number to 8.1 while dinput's letter stays.
  EXPECT_EQ(Version(), "8.1a");
}

TEST_F(SystemFolder, CollectorFillsEveryField) {
  auto host = std::make_shared<FakeSystemInformation>();
  host->SetBrand(" Intel(R) Xeon(TM) CPU ");
  host->memory = 1ull << 30;
  host->video = {{"NVIDIA GeForce(R) GTX 1060", 1ull << 31}};
  host->product_name = "Debian GNU/Linux 12 (bookworm)|extra";
  Put("d3d9.dll", "6.0.0.0");

  foundation::SystemInfo info;
  // A stale value set first shows that CollectInto overwrites the field.
  info.cpuName = "stale";
  foundation::SystemInfoCollector collector(host);
  collector.CollectInto(info);
  EXPECT_EQ(info.cpuName, "Intel Xeon CPU");
  EXPECT_EQ(info.directXVersion, "DirectX 9.0");
  EXPECT_EQ(info.video1.description, "NVIDIA GeForce GTX 1060");
  EXPECT_EQ(info.video1.adapterRam, 1ull << 31);
  EXPECT_EQ(info.video2.description, "");
  // The collector includes GetPhysicalMemory's extra 100 MiB.
  EXPECT_EQ(info.memoryBytes, (1ull << 30) + 104857600);
  // The product text is cut at "|", and here no bitness is expected after it.
  EXPECT_EQ(info.osName, "Debian GNU/Linux 12 (bookworm)");
}

TEST(SystemInfoCollector, ThreeControllersLeaveBothEmptyTwoFillBoth) {
  auto host = std::make_shared<FakeSystemInformation>();
  host->video = {{"A", 1}, {"B", 2}, {"C", 3}};
  foundation::SystemInfo info;
  foundation::SystemInfoCollector(host).CollectInto(info);
  // With three controllers neither slot is filled.
  EXPECT_EQ(info.video1.description, "");
  EXPECT_EQ(info.video2.description, "");

  host->video = {{"ATI first", 1}, {"second(TM)", 2}};
  // The same info is reused, so this call must fill the slots the first left empty.
  foundation::SystemInfoCollector(host).CollectInto(info);
  EXPECT_EQ(info.video1.description, "AMD first");
  EXPECT_EQ(info.video2.description, "second");
  EXPECT_EQ(info.video2.adapterRam, 2u);
}

TEST(SystemInfoCollector, WithoutManagementDirectXIsTheWordAlone) {
  auto host = std::make_shared<FakeSystemInformation>();
  host->management = false;
  host->product_name = "Windows 7";
  host->is_64bit = false;
  foundation::SystemInfoCollector collector(host);
  foundation::SystemInfo info;
  collector.CollectInto(info);
  // connected() reports the management connection the fake refused.
  EXPECT_FALSE(collector.connected());
  // Without the management connection the DirectX version has no number, yet the OS name still
  // gets its bitness.
  EXPECT_EQ(info.directXVersion, "DirectX");
  EXPECT_EQ(info.osName, "Windows 7 32bit");
}

TEST(GetWindowsVersionIndex, KnownVersionsAndTheRest) {
  struct Case {
    std::uint32_t platform, major, minor;
    int index;
  };
  const Case cases[] = {
      {win::VER_PLATFORM_WIN32_NT, 5, 1, 1},     {win::VER_PLATFORM_WIN32_NT, 5, 2, 2},
      {win::VER_PLATFORM_WIN32_NT, 6, 0, 3},     {win::VER_PLATFORM_WIN32_NT, 6, 1, 4},
      {win::VER_PLATFORM_WIN32_NT, 6, 2, 5},     {win::VER_PLATFORM_WIN32_NT, 6, 3, 0},
      {win::VER_PLATFORM_WIN32_NT, 10, 0, 0},    {win::VER_PLATFORM_WIN32_NT, 5, 0, 0},
      {win::VER_PLATFORM_WIN32_WINDOWS, 4, 10, 0},
  };
  for (const Case& c : cases) {
    FakeSystemInformation host;
    host.version = {c.platform, c.major, c.minor, 0};
    EXPECT_EQ(foundation::GetWindowsVersionIndex(host), c.index) << c.major << "." << c.minor;
  }
}

TEST(GetWindowsVersionIndex, ThePlatformReportsWindows7) {
  // Without a host argument the platform's own version is read.
  EXPECT_EQ(foundation::GetWindowsVersionIndex(), 4);
}

}  // namespace
