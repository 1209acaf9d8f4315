// The client-version request (data code 10010): whether a newer client exists and where its
// installer is.
#pragma once

#include <string>

#include "webservices/client_request.h"

namespace webservices {

struct NewClientInfo {
  int found = 0;            // 1 when a reply was parsed
  std::wstring version;     // the newest client version as the service writes it
  std::string downloadUrl;  // where the newest installer is

  // Fills this record with ClientRequest::GetNewClientInfo (under `transfer` when given)
  // and tells whether the service offers a version newer than the file's version resource
  // (IsNewerVersion).
  bool IsNewerThanFile(const std::wstring& path, const TransferSettings* transfer = nullptr);
};

// True when server_version is a version above file_version. The server version must be
// decimal digits and dots (else false; an empty one is never newer). Both compare part by
// part as numbers, missing parts counting as 0; a part of the file version counts by its
// leading digits.
bool IsNewerVersion(const std::wstring& file_version, const std::wstring& server_version);

}  // namespace webservices
