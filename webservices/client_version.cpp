/*
 * Decides whether the service offers a client version newer than a file's own version. Version
 * texts are split into numeric parts and compared part by part. GetNewClientInfo posts data
 * request 10010 and fills a NewClientInfo only when the success branch runs. IsNewerThanFile reads
 * the file version first, then replaces the whole record with the reply, then compares.
 */
#include "webservices/client_version.h"

#include <algorithm>
#include <cwctype>
#include <vector>

#include "foundation/file_version.h"
#include "foundation/text_conversions.h"
#include "webservices/reply_reader.h"
#include "webservices/service_settings.h"
#include "webservices/service_urls.h"

namespace webservices {
namespace {

bool IsDigit(wchar_t ch) { return ch >= L'0' && ch <= L'9'; }

// The dot-separated parts of a version, each as its leading digits without leading zeros.
std::vector<std::wstring> VersionParts(const std::wstring& version) {
  // For example, "1.02a.3" gives "1", "2", "3"; "000" gives an empty part, and "" gives one empty
  // part.
  std::vector<std::wstring> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = version.find(L'.', start);
    // When no dot follows, the count is npos, so the last part runs to the end of the text.
    const std::wstring part = version.substr(start, dot == std::wstring::npos ? dot : dot - start);
    std::size_t digits = 0;
    while (digits < part.size() && IsDigit(part[digits])) ++digits;
    std::size_t first = 0;
    while (first < digits && part[first] == L'0') ++first;
    parts.push_back(part.substr(first, digits - first));
    if (dot == std::wstring::npos) break;
    start = dot + 1;
  }
  return parts;
}

// Compares two digit texts without leading zeros as numbers: -1, 0 or 1.
int CompareNumbers(const std::wstring& a, const std::wstring& b) {
  // Parts carry no leading zeros, so a longer text is the larger number: "10" against "9" gives 1.
  // Texts of equal length compare in character order. An empty part equals a missing one.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int order = a.compare(b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace

bool IsNewerVersion(const std::wstring& file_version, const std::wstring& server_version) {
  // Only the server text is checked; the file version may hold other characters and counts only
  // the leading digits of each part.
  if (!std::all_of(server_version.begin(), server_version.end(),
                   [](wchar_t ch) { return ch == L'.' || IsDigit(ch); }))
    return false;
  // This rejects an empty text and one made only of dots.
  if (server_version.find_first_not_of(L'.') == std::wstring::npos) return false;
  const std::vector<std::wstring> file = VersionParts(file_version);
  const std::vector<std::wstring> server = VersionParts(server_version);
  const std::size_t count = std::max(file.size(), server.size());
  // File "1.2.9" against server "1.10": part 0 is equal, then "2" against "10" gives -1, so the
  // result is true. "1.2.0" against "1.2" is equal throughout and gives false.
  for (std::size_t index = 0; index < count; ++index) {
    const std::wstring& ours = index < file.size() ? file[index] : std::wstring();
    const std::wstring& theirs = index < server.size() ? server[index] : std::wstring();
    const int order = CompareNumbers(ours, theirs);
    if (order != 0) return order < 0;
  }
  return false;
}

NewClientInfo ClientRequest::GetNewClientInfo(const TransferSettings* transfer) {
  NewClientInfo info;
  // The request's return value is dropped; found stays 0 unless the success handler ran, that is,
  // with resultCode 1 and a non-null result.
  RequestWithResultCode(
      ServiceUrl(kDataServiceUrl), R"(JsonData={"code":"10010"})",
      [&info](const Json::Value& data) {
        info.found = 1;
        info.version = foundation::Utf8ToWide(ReadText(data, "NC_NewClient"));
        info.downloadUrl = ReadText(data, "NC_HttpDownLoadUrl");
        return ResponseResult::Success;
      },
      DefaultError, DefaultFailure, transfer);
  return info;
}

bool NewClientInfo::IsNewerThanFile(const std::wstring& path, const TransferSettings* transfer) {
  const std::wstring file_version = foundation::GetFileVersion(path);
  *this = ClientRequest::GetNewClientInfo(transfer);
  if (found != 1) return false;
  return IsNewerVersion(file_version, version);
}

}  // namespace webservices
