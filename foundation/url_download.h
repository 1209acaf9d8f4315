// Downloading one URL into a folder.
#pragma once

#include <string>

namespace foundation {

// Fetches the URL (http or https, redirects followed) into `folder` + the text after the
// URL's last "/" (a "\" counts as "/"), and returns that file name; "" on failure. A name
// that is empty, made of dots, or holds a character Windows refuses in file names (":" of a
// drive or stream included) fails without a request. The file appears whole or not at all:
// a failed download leaves an existing file of that name untouched. The transfer keeps to the
// process-wide transfer limits (connect time-out, stall limit, httpdl::TransferLimits's
// max_file_bytes and file_total_time); `trusted_ca_file` (a PEM file) replaces libcurl's own trust store for https.
// A failure leaves one log line with its cause.
std::wstring DownloadUrlToFile(const std::wstring& url, const std::wstring& folder,
                               const std::string& trusted_ca_file = {});

}  // namespace foundation
