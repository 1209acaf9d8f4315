// The client's per-user folders under the local application-data folder, as Windows paths.
#pragma once

#include <string>

namespace foundation {

// <local application data>\Parvolo\, created when it is not an existing folder.
std::wstring GetAppDataFolder();

// The application-data folder + "userdata" (no trailing separator), created when missing.
std::wstring GetUserDataFolder();

// The application-data folder + "image_cache\", created when missing.
std::wstring GetImageCacheFolder();

// The application-data folder + "cache\"; only the application-data folder is created.
std::wstring GetCacheFolder();

// The program folder + "default_img\", created when missing.
std::wstring GetDefaultImageFolder();

// The application-data folder + "log\" (start-up creates it and rotates its files; not created here).
std::wstring GetLogFolder();

// The application-data folder + "exchangecache\" (the browser engine creates it).
std::wstring GetBrowserCacheFolder();

}  // namespace foundation
