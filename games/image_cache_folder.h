// The folder that holds the cached pictures of the product records.
#pragma once

#include <string>

namespace games {

// <local application data>\Parvolo\image_cache\, created when missing.
std::wstring ImageCacheFolder();

}  // namespace games
