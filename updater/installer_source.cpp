#include "updater/installer_source.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace updater {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string Part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) return {};
  std::string value(text);
  curl_free(text);
  return value;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

std::string HttpHostOf(const std::string& url) {
  if (url.empty() || url.find_first_of(std::string("\r\n\0 ", 4)) != std::string::npos) return {};
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
  const std::string scheme = Lower(Part(parsed.get(), CURLUPART_SCHEME));
  if (scheme != "http" && scheme != "https") return {};
  return Lower(Part(parsed.get(), CURLUPART_HOST));
}

std::string CheckInstallerSource(const std::string& url, const webservices::ServiceEndpoints& endpoints) {
  if (url.empty()) return "the reply names no download URL";
  const std::string host = HttpHostOf(url);
  if (host.empty()) return "the download URL is not an http or https URL: " + url;
  for (const auto& [setting, endpoint] : endpoints.urls) {
    if (HttpHostOf(endpoint) == host) return {};
  }
  return "the download host " + host + " is not one of the service hosts";
}

}  // namespace updater
