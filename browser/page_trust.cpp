/*
 * Keeps the process-wide list of trusted origins and the local pages folder, judges addresses
 * against it and publishes it to the engine. Each setter replaces its part under the lock and then
 * calls PublishTrust. PublishTrust copies the list under the lock and hands the engine address
 * prefixes outside it. IsTrustedPage matches http and https addresses by normalised origin, and
 * accepts file addresses only inside the local folder and never for the error page.
 */
#include "browser/page_trust.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <set>
#include <string_view>

#include "browser/local_error_page.h"
#include "foundation/program_paths.h"
#include "platform/web/engine.h"
#include "platform/win/paths.h"
#include "webservices/service_endpoints.h"

namespace browser {
namespace {

struct TrustList {
  std::mutex lock;
  std::set<std::string> origins;
  std::string local_folder;
  bool local_folder_set = false;
};

TrustList& List() {
  // Allocated once and never freed, so the list outlives static destruction.
  static TrustList* list = new TrustList();
  return *list;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string FilePathOf(const std::string& url) {
  // file:///path or file://localhost/path
  std::string rest = url.substr(7);
  if (rest.rfind("localhost/", 0) == 0) rest = rest.substr(9);
  if (rest.empty() || rest[0] != '/') return {};
  const auto end = rest.find_first_of("?#");
  return rest.substr(0, end);
}

// The local folder as the address of a page inside it would start.
std::string FileAddressPrefix(const std::string& folder) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string prefix = "file://";
  for (unsigned char c : folder) {
    if (std::isalnum(c) || std::string_view("/-._~!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos) {
      prefix += static_cast<char>(c);
    } else {
      prefix += '%';
      prefix += kHex[c >> 4];
      prefix += kHex[c & 15];
    }
  }
  if (prefix.back() != '/') prefix += '/';
  return prefix;
}

std::string LocalFolder(const TrustList& list) {
  if (list.local_folder_set) return list.local_folder;
  auto host = win::ToHostPath(foundation::GetProgramFolderW());
  return host ? host->string() : std::string();
}

// The engine judges the requests of the hook schemes by the frame that made them: it gets the
// addresses of the trusted origins and of the local pages.
void PublishTrust() {
  std::vector<std::string> prefixes;
  std::string folder;
  {
    std::lock_guard lock(List().lock);
    for (const auto& origin : List().origins) {
      prefixes.push_back(origin + "/");
      const auto colon = origin.rfind(':');
      const std::string port = origin.substr(colon + 1);
      if ((origin.rfind("http://", 0) == 0 && port == "80") || (origin.rfind("https://", 0) == 0 && port == "443"))
        prefixes.push_back(origin.substr(0, colon) + "/");
    }
    folder = LocalFolder(List());
  }
  if (!folder.empty()) {
    prefixes.push_back(FileAddressPrefix(folder));
    std::error_code error;
    const auto canonical = std::filesystem::weakly_canonical(folder, error);
    // When links make the real folder differ, its address is published too.
    if (!error && canonical.string() != folder) prefixes.push_back(FileAddressPrefix(canonical.string()));
  }
  web::SetSchemeFrames(prefixes);
}

}  // namespace

std::string OriginOf(const std::string& url) {
  const auto separator = url.find("://");
  if (separator == std::string::npos || separator == 0) return {};
  const std::string scheme = Lower(url.substr(0, separator));
  if (scheme == "file") return "file://";
  if (scheme != "http" && scheme != "https") return {};
  std::string authority = url.substr(separator + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  const auto at = authority.rfind('@');
  if (at != std::string::npos) authority = authority.substr(at + 1);
  if (authority.empty()) return {};
  std::string host = authority;
  std::string port;
  const auto colon = authority.rfind(':');
  if (colon != std::string::npos && authority.find(']', colon) == std::string::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty() || !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }))
    return {};
  if (port.empty()) port = scheme == "https" ? "443" : "80";
  return scheme + "://" + Lower(host) + ":" + std::to_string(std::stoul(port.substr(0, 6)));
}

void SetTrustedOrigins(const std::vector<std::string>& urls) {
  // The new set replaces the old one whole; unreadable addresses and file origins are dropped, and
  // duplicates collapse.
  std::set<std::string> origins;
  for (const auto& url : urls) {
    const std::string origin = OriginOf(url);
    if (!origin.empty() && origin != "file://") origins.insert(origin);
  }
  {
    std::lock_guard lock(List().lock);
    List().origins = std::move(origins);
  }
  PublishTrust();
}

void TrustServiceEndpoints() {
  std::vector<std::string> urls;
  // When no endpoints load, the list is set empty, which clears earlier trust.
  if (auto endpoints = webservices::LoadServiceEndpoints(webservices::DefaultServiceEndpointsPath())) {
    for (const auto& [name, url] : endpoints->urls) urls.push_back(url);
  }
  SetTrustedOrigins(urls);
}

void SetLocalPagesFolder(const std::string& folder) {
  {
    std::lock_guard lock(List().lock);
    List().local_folder = folder;
    List().local_folder_set = true;
  }
  PublishTrust();
}

bool IsTrustedPage(const std::string& url) {
  const std::string origin = OriginOf(url);
  if (origin.empty()) return false;
  std::string local_folder;
  {
    std::lock_guard lock(List().lock);
    // Web origins must match exactly; the lock is released before any file work below.
    if (origin != "file://") return List().origins.count(origin) != 0;
    local_folder = LocalFolder(List());
  }
  if (local_folder.empty()) return false;
  // The error page carries an address from outside: it is no page of the program's to trust.
  if (IsLocalErrorPage(url)) return false;
  const std::string path = FilePathOf(url);
  // The path is not percent-decoded, so any "%" is refused rather than compared undecoded.
  if (path.empty() || path.find("%") != std::string::npos) return false;
  std::error_code error;
  const auto page = std::filesystem::weakly_canonical(path, error);
  if (error) return false;
  const auto folder = std::filesystem::weakly_canonical(local_folder, error);
  if (error) return false;
  auto [folder_end, page_it] = std::mismatch(folder.begin(), folder.end(), page.begin(), page.end());
  (void)page_it;
  // The page is inside when every folder element matches, or all but a final empty one from a
  // trailing separator: folder "/opt/app" accepts "/opt/app/html/a.html" but not "/opt/apple/x".
  return folder_end == folder.end() || (std::next(folder_end) == folder.end() && folder_end->empty());
}

}  // namespace browser
