/*
 * Turns byte counts into the size texts of download rows, picking the unit from the total. A known
 * total under one MiB shows whole KB. Any other total, including an unknown total of 0, shows MB
 * with two decimals. The pack text uses the whole-MiB count first and falls back to the byte count
 * only when that count is 0.
 */
#include "ui/tools/download_size_text.h"

#include <cwchar>

namespace client_ui {
namespace {

constexpr std::uint64_t kMiB = 1ull << 20;

std::wstring Format(const wchar_t* format, double value) {
  wchar_t text[64];
  std::swprintf(text, sizeof text / sizeof text[0], format, value);
  return text;
}

// Truncates rather than rounds, so 1023 bytes gives "0KB" and 1536 bytes gives "1KB".
std::wstring WholeKB(std::uint64_t bytes) { return std::to_wstring(bytes / 1024) + L"KB"; }

// A total of 0 counts as unknown and is shown in MB. 307200 bytes is in KB; exactly 1048576 bytes
// is not.
bool InKB(std::uint64_t totalBytes) { return totalBytes > 0 && totalBytes < kMiB; }

}  // namespace

std::wstring ProgressSizesText(std::uint64_t doneBytes, std::uint64_t totalBytes) {
  if (InKB(totalBytes)) return WholeKB(doneBytes) + L"/" + WholeKB(totalBytes);
  return Format(L"%.2fMB", static_cast<double>(doneBytes) / kMiB) +
         Format(L"/%.2fMB", static_cast<double>(totalBytes) / kMiB);
}

std::wstring WaitingSizesText(std::uint64_t totalBytes) {
  if (InKB(totalBytes)) return L"0KB/" + WholeKB(totalBytes);
  return L"0MB" + Format(L"/%.2fMB", static_cast<double>(totalBytes) / kMiB);
}

std::wstring PackSizeText(std::uint64_t packBytes, int packSizeMB) {
  // 2048 MB gives "2.00GB", and 1023 MB stays "1023MB".
  if (packSizeMB >= 1024) return Format(L"%.2fGB", packSizeMB / 1024.0);
  if (packSizeMB >= 1) return std::to_wstring(packSizeMB) + L"MB";
  if (InKB(packBytes)) return WholeKB(packBytes);
  return L"<1MB";
}

// Short enough for the row's state text (the whole text shows on hover too).
std::wstring SourceWaitText(const std::wstring& cause) { return L"等待下载源：" + cause; }

}  // namespace client_ui
