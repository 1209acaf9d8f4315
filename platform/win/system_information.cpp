/*
 * Implements the host side of SystemInformation for CPUID, memory, the OS name, word size and the
 * reported version, and holds the process-wide source. CurrentSystemInformation and
 * SetSystemInformation share one slot under one mutex; a HostSystemInformation is created on the
 * first read, or on the next read after the slot is set to null.
 */
#include "platform/win/system_information.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <cstring>
#include <fstream>
#include <mutex>
#include <string_view>
#include <utility>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace win {
namespace {

std::mutex& CurrentLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<SystemInformation>& CurrentSlot() {
  static std::shared_ptr<SystemInformation> current;
  return current;
}

// The value of one os-release line "KEY=value", with its quotes and escapes removed.
std::string UnquoteOsReleaseValue(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    const char quote = value.front();
    value = value.substr(1, value.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
      // Only double-quoted values process backslash escapes: "a\"b" becomes a"b, while single
      // quotes keep every character.
      if (quote == '"' && value[i] == '\\' && i + 1 < value.size()) ++i;
      out += value[i];
    }
    return out;
  }
  return std::string(value);
}

}  // namespace

HostSystemInformation::HostSystemInformation(HostLocations locations)
    : locations_(std::move(locations)) {}

bool HostSystemInformation::ManagementAvailable() { return true; }

CpuidRegisters HostSystemInformation::Cpuid(std::uint32_t leaf) {
  CpuidRegisters registers;
#if defined(__i386__) || defined(__x86_64__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // __get_cpuid gives 0 for a leaf above the processor's maximum, leaving every register zero.
  if (__get_cpuid(leaf, &eax, &ebx, &ecx, &edx) != 0) registers = {eax, ebx, ecx, edx};
#else
  (void)leaf;
#endif
  return registers;
}

std::optional<std::uint64_t> HostSystemInformation::TotalPhysicalMemory() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return std::nullopt;
  // totalram counts units of mem_unit bytes, so the product gives bytes.
  return static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
}

std::string HostSystemInformation::OsProductName() {
  for (const auto& path : locations_.os_release) {
    std::ifstream in(path);
    if (!in) continue;
    std::string pretty, name, line;
    while (std::getline(in, line)) {
      // PRETTY_NAME is preferred over NAME; for each key, the last line in the file wins.
      if (line.rfind("PRETTY_NAME=", 0) == 0) pretty = UnquoteOsReleaseValue(line.substr(12));
      else if (line.rfind("NAME=", 0) == 0) name = UnquoteOsReleaseValue(line.substr(5));
    }
    // A file yielding neither key falls through to the next location.
    if (!pretty.empty()) return pretty;
    if (!name.empty()) return name;
  }
  return {};
}

bool HostSystemInformation::Is64BitSystem() {
  struct utsname host {};
  // When uname fails, the program's own pointer size decides.
  if (uname(&host) != 0) return sizeof(void*) == 8;
  const std::string_view machine = host.machine;
  // Matches machine names such as x86_64 or aarch64, plus s390x, which has no "64".
  return machine.find("64") != std::string_view::npos || machine == "s390x";
}

std::optional<std::uint32_t> HostSystemInformation::ServicePackVersion() { return std::nullopt; }

OsVersionInfo HostSystemInformation::GetVersionEx() {
  return {VER_PLATFORM_WIN32_NT, 6, 1, 7601};
}

std::shared_ptr<SystemInformation> CurrentSystemInformation() {
  std::lock_guard<std::mutex> guard(CurrentLock());
  auto& current = CurrentSlot();
  if (!current) current = std::make_shared<HostSystemInformation>();
  return current;
}

void SetSystemInformation(std::shared_ptr<SystemInformation> source) {
  std::lock_guard<std::mutex> guard(CurrentLock());
  CurrentSlot() = std::move(source);
}

// Given without a trailing separator; FindLibraryFile appends one.
std::wstring GetSystemDirectory() { return L"C:\\windows\\system32"; }

std::wstring GetWindowsDirectory() { return L"C:\\windows"; }

}  // namespace win
