// Whether a folder can take the downloads: writable, with room on its drive, and outside
// the program's own folder.
#pragma once

#include <cstdint>
#include <string>

namespace client_ui {

// Less free space than this counts as a full disk.
inline constexpr std::uint64_t kMinimumDownloadFreeBytes = 100ull << 20;

inline constexpr wchar_t kFolderNotWritableText[] = L"下载目录无法写入|请选择其他文件夹";
inline constexpr wchar_t kFolderDiskFullText[] = L"下载目录所在磁盘空间已满|请选择其他文件夹";
inline constexpr wchar_t kFolderInProgramText[] = L"下载目录不能位于程序目录中|请选择其他文件夹";

// The message that explains why `folder` (a Windows path) cannot hold the downloads, or ""
// when it can.
std::wstring CheckDownloadFolder(const std::wstring& folder);

}  // namespace client_ui
