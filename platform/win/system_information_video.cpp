// Video controllers: the DRM cards of /sys/class/drm, named from the PCI id list.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string_view>

#include "platform/win/system_information.h"
#include "platform/win/sysfs_text.h"

namespace win {
namespace {

namespace fs = std::filesystem;

bool StartsWithHexId(std::string_view line, std::string_view id) {
  if (line.size() < 6 || line.substr(4, 2) != "  ") return false;
  for (std::size_t i = 0; i < 4; ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != id[i]) return false;
  return true;
}

// "<vendor name> <device name>" from the PCI id list; absent when either is not listed.
std::optional<std::string> PciDeviceName(const fs::path& pci_ids, const std::string& vendor,
                                         const std::string& device) {
  std::ifstream in(pci_ids);
  std::string line, vendor_name;
  bool in_vendor = false;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] != '\t') {
      if (in_vendor || line.rfind("C ", 0) == 0) break;  // past the vendor, or the class list
      if (StartsWithHexId(line, vendor)) {
        in_vendor = true;
        vendor_name = line.substr(6);
      }
      continue;
    }
    if (in_vendor && line.size() > 1 && line[1] != '\t' &&
        StartsWithHexId(std::string_view(line).substr(1), device))
      return vendor_name + " " + line.substr(7);
  }
  return std::nullopt;
}

// "0x10DE" -> "10de"; empty when the file does not hold a 16-bit id.
std::string PciId(const fs::path& file) {
  const auto value = sysfs::ReadNumber(file);
  if (!value || *value > 0xFFFF) return {};
  char text[8];
  std::snprintf(text, sizeof text, "%04llx", *value);
  return text;
}

// The number of a "cardN" entry; absent for connectors ("card0-HDMI-A-1") and others.
std::optional<unsigned> CardNumber(const std::string& name) {
  if (name.size() <= 4 || name.rfind("card", 0) != 0) return std::nullopt;
  if (!std::all_of(name.begin() + 4, name.end(), [](unsigned char c) { return std::isdigit(c); }))
    return std::nullopt;
  return static_cast<unsigned>(std::stoul(name.substr(4)));
}

}  // namespace

std::vector<VideoControllerInfo> HostSystemInformation::VideoControllers() {
  std::vector<std::pair<unsigned, fs::path>> cards;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(locations_.sys / "class" / "drm", error))
    if (const auto number = CardNumber(entry.path().filename().string()))
      cards.emplace_back(*number, entry.path() / "device");
  std::sort(cards.begin(), cards.end());

  std::vector<VideoControllerInfo> controllers;
  for (const auto& [number, device] : cards) {
    const std::string vendor = PciId(device / "vendor");
    const std::string model = PciId(device / "device");
    if (vendor.empty() || model.empty()) continue;
    VideoControllerInfo info;
    info.description = PciDeviceName(locations_.pci_ids, vendor, model)
                           .value_or(vendor + ":" + model);
    // The video memory where the driver tells it; capped to 32 bits as the Windows value.
    const auto vram = sysfs::ReadNumber(device / "mem_info_vram_total");
    info.adapter_ram = std::min<unsigned long long>(vram.value_or(0),
                                                    std::numeric_limits<std::uint32_t>::max());
    controllers.push_back(std::move(info));
  }
  return controllers;
}

}  // namespace win
