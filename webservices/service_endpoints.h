// The endpoint settings of the web services, read from a JSON file: an object of setting
// name -> full URL (http or https), plus an optional "TrustedCaFile" naming a PEM file of
// certificate authorities to trust for the https endpoints, optional "DesKey" and "DesIv"
// for the string cipher, and an optional "BitTorrentLocalAddress" that keeps the BitTorrent
// engine on one local address.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace webservices {

inline constexpr std::string_view kTrustedCaFileSetting = "TrustedCaFile";
inline constexpr std::string_view kDesKeySetting = "DesKey";
inline constexpr std::string_view kDesIvSetting = "DesIv";
inline constexpr std::string_view kBitTorrentLocalAddressSetting = "BitTorrentLocalAddress";

struct ServiceEndpoints {
  std::map<std::string, std::string, std::less<>> urls;
  std::string trusted_ca_file;
  std::optional<std::string> des_key;
  std::optional<std::string> des_iv;
  std::optional<std::string> bittorrent_local_address;

  // The URL of a setting; empty when the file did not name it.
  std::string Url(std::string_view setting) const;
};

// Reads the file; nullopt when it cannot be read or is not a JSON object. Members whose
// value is not text are skipped.
std::optional<ServiceEndpoints> LoadServiceEndpoints(const std::filesystem::path& path);

// <root>/services.json, <root> being $PARVOLO_ROOT, else $XDG_DATA_HOME/parvolo, else
// ~/.local/share/parvolo.
std::filesystem::path DefaultServiceEndpointsPath();

}  // namespace webservices
