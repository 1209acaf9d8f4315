// Network adapters: the permanent address through ETHTOOL_GPERMADDR, else the current one.
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/win/system_information.h"
#include "platform/win/sysfs_text.h"

namespace win {
namespace {

namespace fs = std::filesystem;

// The space given for the address after the request header; the kernel is told this capacity.
constexpr std::size_t kMaxAddressBytes = 32;

class Socket {
 public:
  // The socket only serves as a handle for the ethtool ioctl; an fd below zero means creation
  // failed.
  Socket() : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
  ~Socket() {
    if (fd_ >= 0) close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

std::string UpperHex(const unsigned char* bytes, std::size_t count) {
  std::string text;
  char pair[3];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
    text += pair;
  }
  return text;
}

// An empty string also counts as all zero, because all_of is true on an empty range.
bool IsAllZero(const std::string& hex) {
  return std::all_of(hex.begin(), hex.end(), [](char c) { return c == '0'; });
}

}  // namespace

std::optional<std::string> GetPermanentMacAddress(const std::string& interface_name) {
  // IFNAMSIZ includes the terminating NUL, so the name must leave one zeroed byte of ifr_name
  // after the memcpy.
  if (interface_name.empty() || interface_name.size() >= IFNAMSIZ) return std::nullopt;
  Socket socket;
  if (socket.fd() < 0) return std::nullopt;

  // One zeroed buffer holds the header followed by the address bytes; the alignment lets its start
  // be used as ethtool_perm_addr.
  alignas(ethtool_perm_addr) unsigned char request[sizeof(ethtool_perm_addr) + kMaxAddressBytes] = {};
  auto* header = reinterpret_cast<ethtool_perm_addr*>(request);
  header->cmd = ETHTOOL_GPERMADDR;
  header->size = kMaxAddressBytes;
  ifreq interface{};
  std::memcpy(interface.ifr_name, interface_name.c_str(), interface_name.size());
  interface.ifr_data = reinterpret_cast<char*>(request);
  if (ioctl(socket.fd(), SIOCETHTOOL, &interface) != 0) return std::nullopt;
  // The kernel writes the address length back into size; the min keeps the read inside the buffer.
  const std::size_t size = std::min<std::size_t>(header->size, kMaxAddressBytes);
  return UpperHex(request + sizeof(ethtool_perm_addr), size);
}

std::vector<std::string> HostSystemInformation::PhysicalAdapters() const {
  std::vector<std::string> names;
  std::error_code error;
  // The error_code overload makes a missing net folder give an empty list instead of throwing.
  for (const auto& entry : fs::directory_iterator(locations_.sys / "class" / "net", error)) {
    std::error_code exists_error;
    // Entries without a device link are skipped.
    if (fs::exists(entry.path() / "device", exists_error))
      names.push_back(entry.path().filename().string());
  }
  // Sorted because directory order is unspecified, so "first adapter" is the same on every run.
  std::sort(names.begin(), names.end());
  return names;
}

std::string HostSystemInformation::PermanentMacAddress() {
  const std::vector<std::string> adapters = PhysicalAdapters();
  // Permanent addresses come first; an empty or all-zero answer from an adapter falls through to
  // the next one.
  for (const auto& name : adapters)
    if (auto address = GetPermanentMacAddress(name); address && !address->empty() && !IsAllZero(*address))
      return *address;
  // No adapter answers: the current address of the first one that has a non-zero address.
  for (const auto& name : adapters) {
    std::string address = MacAddressOf(name);
    // Colons are removed to match the permanent form: "AA:BB:CC:DD:EE:FF" becomes "AABBCCDDEEFF".
    address.erase(std::remove(address.begin(), address.end(), ':'), address.end());
    if (!address.empty() && !IsAllZero(address)) return address;
  }
  return {};
}

std::string HostSystemInformation::MacAddress() {
  for (const auto& name : PhysicalAdapters())
    if (std::string address = MacAddressOf(name); !address.empty()) return address;
  return {};
}

std::string HostSystemInformation::MacAddressOf(const std::string& adapter) const {
  std::string address =
      sysfs::ReadTrimmedOrEmpty(locations_.sys / "class" / "net" / adapter / "address");
  // Goes through unsigned char so that std::toupper never receives a negative value.
  std::transform(address.begin(), address.end(), address.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return address;
}

}  // namespace win
