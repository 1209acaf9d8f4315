/*
 * Reads the endpoint file whole, parses it leniently as JSON and sorts its text members. The four
 * reserved setting names fill their own fields, and every other name becomes a URL setting under
 * that name.
 */
#include "webservices/service_endpoints.h"

#include <json/value.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/win/paths.h"
#include "webservices/reply_reader.h"

namespace webservices {
namespace {

std::filesystem::path DataRoot() { return win::ParvoloRoot(); }

}  // namespace

std::string ServiceEndpoints::Url(std::string_view setting) const {
  // The transparent comparator lets a string_view be looked up without building a std::string.
  const auto found = urls.find(setting);
  return found != urls.end() ? found->second : std::string();
}

std::optional<ServiceEndpoints> LoadServiceEndpoints(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  Json::Value root;
  if (!ParseReply(text, root) || !root.isObject()) return std::nullopt;
  ServiceEndpoints endpoints;
  for (const std::string& name : root.getMemberNames()) {
    const Json::Value& value = Member(root, name);
    if (!value.isString()) continue;
    // A reserved name never lands in urls, so Url returns empty for it, and a duplicate name in
    // the file keeps the value the parser kept.
    if (name == kTrustedCaFileSetting)
      endpoints.trusted_ca_file = value.asString();
    else if (name == kDesKeySetting)
      endpoints.des_key = value.asString();
    else if (name == kDesIvSetting)
      endpoints.des_iv = value.asString();
    else if (name == kBitTorrentLocalAddressSetting)
      endpoints.bittorrent_local_address = value.asString();
    else
      endpoints.urls[name] = value.asString();
  }
  return endpoints;
}

// The root directory comes from the platform layer's ParvoloRoot.
std::filesystem::path DefaultServiceEndpointsPath() { return DataRoot() / "services.json"; }

}  // namespace webservices
