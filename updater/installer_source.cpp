#include "updater/installer_source.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

namespace updater {
namespace {

// Lets unique_ptr free a CURLU handle with curl_url_cleanup.
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string Part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  // A missing part gives an empty string; libcurl's copy is released with curl_free after it has
  // been copied.
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) return {};
  std::string value(text);
  curl_free(text);
  return value;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The parsed URL when it is an absolute http or https URL without blanks or line breaks.
std::unique_ptr<CURLU, UrlDeleter> ParseHttpUrl(const std::string& url) {
  // The explicit length 4 keeps the NUL byte in the set, so a URL containing NUL, CR, LF or a
  // space is refused before parsing.
  if (url.empty() || url.find_first_of(std::string("\r\n\0 ", 4)) != std::string::npos) return nullptr;
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return nullptr;
  const std::string scheme = Lower(Part(parsed.get(), CURLUPART_SCHEME));
  if (scheme != "http" && scheme != "https") return nullptr;
  return parsed;
}

}  // namespace

std::string HttpHostOf(const std::string& url) {
  const auto parsed = ParseHttpUrl(url);
  return parsed ? Lower(Part(parsed.get(), CURLUPART_HOST)) : std::string();
}

std::string OriginOf(const std::string& url) {
  const auto parsed = ParseHttpUrl(url);
  if (!parsed) return {};
  const std::string host = Lower(Part(parsed.get(), CURLUPART_HOST));
  char* port = nullptr;
  if (host.empty() || curl_url_get(parsed.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) != CURLUE_OK ||
      port == nullptr)
    return {};
  const std::string origin = Lower(Part(parsed.get(), CURLUPART_SCHEME)) + "://" + host + ":" + port;
  curl_free(port);
  return origin;
}

bool IsLoopbackAddress(const std::string& host) {
  if (host == "[::1]" || host == "::1") return true;
  int parts[4];
  char end = 0;
  if (std::sscanf(host.c_str(), "%3d.%3d.%3d.%3d%c", &parts[0], &parts[1], &parts[2], &parts[3], &end) != 4) return false;
  // Also refuses text that sscanf would still accept, such as signs or blanks inside the parts.
  if (host.find_first_not_of("0123456789.") != std::string::npos) return false;
  return parts[0] == 127 && std::all_of(parts + 1, parts + 4, [](int part) { return part >= 0 && part <= 255; });
}

std::string CheckInstallerSource(const std::string& url, const webservices::ServiceEndpoints& endpoints) {
  if (url.empty()) return "the reply names no download URL";
  const std::string origin = OriginOf(url);
  if (origin.empty()) return "the download URL is not an http or https URL: " + url;
  bool service_origin = false;
  // Every endpoint is compared, whatever setting it belongs to, and one match is enough.
  for (const auto& [setting, endpoint] : endpoints.urls) service_origin |= OriginOf(endpoint) == origin;
  if (!service_origin) return "the download origin " + origin + " is not the origin of a service endpoint";
  // The origin already equals an endpoint's origin, so plain http passes only when that shared
  // host is a loopback literal such as 127.0.0.1.
  if (origin.rfind("https://", 0) != 0 && !IsLoopbackAddress(HttpHostOf(url)))
    return "the download URL is plain http to an address that is not loopback: " + url;
  return {};
}

}  // namespace updater
