// The sizes and states the download-centre rows show, in units that fit the package.
#pragma once

#include <cstdint>
#include <string>

namespace client_ui {

// "<done>/<total>" of a download: whole KB for a package under 1 MB ("12KB/300KB"), else MB
// with two decimals ("0.50MB/200.00MB"); an unknown total (0) counts as MB.
std::wstring ProgressSizesText(std::uint64_t doneBytes, std::uint64_t totalBytes);
// The same for a task without a transfer (nothing done yet): "0KB/300KB", "0MB/1024.00MB".
std::wstring WaitingSizesText(std::uint64_t totalBytes);
// A finished package: whole KB under 1 MB, whole MB under 1 GB, else GB with two decimals;
// "<1MB" when only the whole MiB count (0) is known.
std::wstring PackSizeText(std::uint64_t packBytes, int packSizeMB);
// The state of a running download that gets no data, with the cause.
std::wstring SourceWaitText(const std::wstring& cause);

}  // namespace client_ui
