/*
 * Builds a description of the machine (processor, video controllers, DirectX, Windows name,
 * memory) from a win::SystemInformation source. SystemInfoCollector::Fill first calls Connect,
 * which empties the record when the management connection is available. Fill then fills each field
 * that is still empty or zero through the free functions below and cleans its text. CPUInfo either
 * shares the process-wide source or refers to one the caller keeps alive. GetDirectXVersion reads
 * the versions of files in the system folder, and the DirectX text stays empty without a
 * connection.
 */
#include "foundation/system_info.h"

#include <cstring>
#include <utility>

#include "foundation/file_version.h"
#include "foundation/safe_sprintf.h"
#include "platform/win/system_information.h"

namespace foundation {
namespace {

// Read as a NUL-terminated text once every byte from 0x80 has become a NUL.
void CutAtHighByte(std::string& text) {
  // Stops at the first byte from 0x80 or the first NUL; for "Core\xAE i7" the text becomes "Core".
  for (std::size_t i = 0; i < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80 || text[i] == '\0') {
      text.resize(i);
      return;
    }
}

void EraseFirst(std::string& text, const std::string& what) {
  // Only the first occurrence goes, and absent text is a no-op: "A(R) B(R)" becomes "A B(R)".
  if (const auto at = text.find(what); at != std::string::npos) text.erase(at, what.size());
}

void TrimSpaces(std::string& text) {
  // Trailing spaces go first, so "  ab  " becomes "  ab" and then "ab". For an all-space text,
  // npos + 1 wraps to 0 and the whole string is erased; the second erase then removes nothing.
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, text.find_first_not_of(' '));
}

// Puts a in the high 16 bits and b in the low ones: Version(4, 8) is 0x00040008.
std::uint32_t Version(unsigned a, unsigned b) { return a << 16 | b; }

struct FileVersion {
  bool readable = false;
  std::uint32_t ms = 0, ls = 0;
  unsigned major() const { return ms >> 16; }
  // An unreadable file is never at least anything, so a missing DLL cannot raise the detected
  // version.
  bool AtLeast(unsigned a, unsigned b, unsigned c, unsigned d) const {
    return readable && CompareFileVersions(ms, ls, Version(a, b), Version(c, d)) >= 0;
  }
};

FileVersion SystemFileVersion(const std::wstring& folder, const wchar_t* name) {
  FileVersion version;
  // The path is folder, a backslash, then name; readable holds whether GetFixedFileVersion
  // succeeded.
  version.readable = GetFixedFileVersion(folder + L"\\" + name, version.ms, version.ls);
  return version;
}

}  // namespace

// source_ can bind to *owner_ because owner_ is declared, and so initialized, first.
CPUInfo::CPUInfo() : owner_(win::CurrentSystemInformation()), source_(*owner_) {}

// owner_ stays empty, so the caller's source must outlive this object.
CPUInfo::CPUInfo(win::SystemInformation& source) : source_(source) {}

void CPUInfo::Cpuid(std::uint32_t leaf) { registers_ = source_.Cpuid(leaf); }

std::string CPUInfo::GetBrandString() {
  // The three leaves give 48 bytes; the 49th stays zero, so std::string stops at index 48 at the
  // latest.
  char brand[49] = {};
  for (std::uint32_t i = 0; i < 3; ++i) {
    Cpuid(0x80000002 + i);
    const std::uint32_t words[4] = {registers_.eax, registers_.ebx, registers_.ecx, registers_.edx};
    // Each leaf's four registers land in memory order at offset 0, 16 or 32.
    std::memcpy(brand + 16 * i, words, sizeof words);
  }
  return std::string(brand);
}

SystemInfoCollector::SystemInfoCollector(std::shared_ptr<win::SystemInformation> source)
    : source_(std::move(source)) {}

bool SystemInfoCollector::Connect() {
  connected_ = source_->ManagementAvailable();
  // Without a connection, fields filled earlier are kept, and Fill only adds what is still
  // missing.
  if (connected_) info_ = SystemInfo();
  return connected_;
}

void SystemInfoCollector::Fill() {
  Connect();
  if (info_.cpuName.empty()) info_.cpuName = GetCpuName(*source_);
  if (info_.directXVersion.empty()) {
    // Without a connection the text is empty, so this gives "DirectX ", which the trim turns into
    // "DirectX".
    info_.directXVersion = "DirectX " + GetDirectXVersionText(*this);
    TrimSpaces(info_.directXVersion);
  }
  if (info_.video1.description.empty()) {
    // With no controllers or more than two, video1 and video2 keep their old values.
    const std::vector<VideoController> controllers = GetVideoControllers(*this);
    if (!controllers.empty()) info_.video1 = controllers[0];
    if (controllers.size() > 1) info_.video2 = controllers[1];
    info_.video1.description = CleanVideoDescription(info_.video1.description);
    info_.video2.description = CleanVideoDescription(info_.video2.description);
  }
  // A memory size that cannot be read stays 0, so a later Fill tries again.
  if (info_.memoryBytes == 0) info_.memoryBytes = GetPhysicalMemory(*source_);
  if (info_.osName.empty()) {
    std::string name = GetOsName(*source_);
    // Keeps the part before the first '|'; with no '|', substr(0, npos) keeps everything.
    name = name.substr(0, name.find('|'));
    CutAtHighByte(name);
    TrimSpaces(name);
    info_.osName = name;
  }
}

void SystemInfoCollector::CollectInto(SystemInfo& info) {
  Fill();
  info = info_;
}

std::string GetCpuName(win::SystemInformation& source) {
  std::string name = CPUInfo(source).GetBrandString();
  CutAtHighByte(name);
  // "Intel(R) Core(TM) i7" becomes "Intel Core i7" after both erasures and the trim.
  EraseFirst(name, "(R)");
  EraseFirst(name, "(TM)");
  TrimSpaces(name);
  return name;
}

std::string GetOsName(win::SystemInformation& source) {
  std::string name = source.OsProductName();
  name += source.Is64BitSystem() ? " 64bit" : " 32bit";
  if (const auto service_pack = source.ServicePackVersion()) {
    switch (*service_pack) {
      case 0x100: name += " SP1"; break;
      case 0x200: name += " SP2"; break;
      case 0x300: name += " SP3"; break;
      default: break;
    }
  }
  return name;
}

std::vector<VideoController> GetVideoControllers(const SystemInfoCollector& collector) {
  std::vector<VideoController> controllers;
  for (const auto& found : collector.source().VideoControllers())
    controllers.push_back({found.description, found.adapter_ram});
  if (controllers.size() > 2) controllers.clear();
  return controllers;
}

std::string CleanVideoDescription(std::string description) {
  EraseFirst(description, "(R)");
  EraseFirst(description, "(TM)");
  if (const auto at = description.find("ATI"); at != std::string::npos)
    description.replace(at, 3, "AMD");
  EraseFirst(description, "@");
  return description;
}

std::uint64_t GetPhysicalMemory(win::SystemInformation& source) {
  const auto total = source.TotalPhysicalMemory();
  // 0x6400000 is 104857600 bytes (100 MiB), so 8589934592 bytes reads as 8694792192.
  return total ? *total + 0x6400000 : 0;
}

DirectXVersion GetDirectXVersion() {
  DirectXVersion result;
  const std::wstring folder = win::GetSystemDirectory();
  if (folder.empty()) return result;
  // set replaces the whole result, letter included, so a later check without a letter resets it to
  // ' '.
  auto set = [&](int major, int minor, char letter = ' ') { result = {major, minor, letter}; };

  const FileVersion ddraw = SystemFileVersion(folder, L"ddraw.dll");
  if (ddraw.AtLeast(4, 2, 0, 95)) set(1, 0);
  if (ddraw.AtLeast(4, 3, 0, 1096)) set(2, 0);
  if (ddraw.AtLeast(4, 4, 0, 68)) set(3, 0);
  if (SystemFileVersion(folder, L"d3drg8x.dll").AtLeast(4, 4, 0, 70)) set(3, 0, 'a');
  if (ddraw.AtLeast(4, 5, 0, 155)) set(5, 0);
  if (ddraw.AtLeast(4, 6, 0, 318)) set(6, 0);
  if (ddraw.AtLeast(4, 6, 0, 436)) set(6, 1);
  if (SystemFileVersion(folder, L"dplayx.dll").AtLeast(4, 6, 3, 518)) set(6, 1, 'a');
  if (ddraw.AtLeast(4, 7, 0, 700)) set(7, 0);
  if (SystemFileVersion(folder, L"dinput.dll").AtLeast(4, 7, 0, 716)) set(7, 0, 'a');
  if ((ddraw.major() == 4 && ddraw.AtLeast(4, 8, 0, 400)) ||
      (ddraw.major() == 5 && ddraw.AtLeast(5, 1, 2258, 400)))
    set(8, 0);
  const FileVersion d3d8 = SystemFileVersion(folder, L"d3d8.dll");
  if ((d3d8.major() == 4 && d3d8.AtLeast(4, 8, 1, 881)) ||
      (d3d8.major() == 5 && d3d8.AtLeast(5, 1, 2600, 881)))
    set(8, 1);
  if ((d3d8.major() == 4 && d3d8.AtLeast(4, 8, 1, 901)) ||
      (d3d8.major() == 5 && d3d8.AtLeast(5, 1, 2600, 901)))
    set(8, 1, 'a');
  if (SystemFileVersion(folder, L"mpg2splt.ax").AtLeast(6, 3, 1, 885)) set(8, 1, 'b');
  const FileVersion dpnet = SystemFileVersion(folder, L"dpnet.dll");
  if ((dpnet.major() == 4 && dpnet.AtLeast(4, 9, 0, 134)) ||
      (dpnet.major() == 5 && dpnet.AtLeast(5, 2, 3677, 134)))
    set(8, 2);
  // From here on, any readable version of the file counts, whatever its number.
  if (SystemFileVersion(folder, L"d3d9.dll").readable) set(9, 0);
  if (SystemFileVersion(folder, L"d3d10.dll").readable) set(10, 0);
  if (SystemFileVersion(folder, L"d3d11.dll").readable) set(11, 0);
  return result;
}

std::string GetDirectXVersionText(const SystemInfoCollector& collector) {
  if (!collector.connected()) return {};
  const DirectXVersion version = GetDirectXVersion();
  // The letter is not printed: {9, 0, 'a'} gives "9.0".
  return SafeSprintf("%d.%d", version.major, version.minor);
}

int GetWindowsVersionIndex(win::SystemInformation& source) {
  const win::OsVersionInfo version = source.GetVersionEx();
  if (version.platform_id != win::VER_PLATFORM_WIN32_NT) return 0;
  if (version.major == 5 && version.minor == 1) return 1;
  if (version.major == 5 && version.minor == 2) return 2;
  // 6.0 gives 3, 6.1 gives 4 and 6.2 gives 5; 6.3 and later fall through to 0.
  if (version.major == 6 && version.minor <= 2) return static_cast<int>(3 + version.minor);
  return 0;
}

int GetWindowsVersionIndex() { return GetWindowsVersionIndex(*win::CurrentSystemInformation()); }

}  // namespace foundation
