// Names of HTTP resume files: the decimal hash of the URL's bytes followed by ".resume".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace games {

// h = h * 33 + byte over the bytes, from 0, in unsigned 32-bit arithmetic.
std::uint32_t UrlHash(std::string_view url);
// "<hash>.resume"
std::string ResumeFileName(std::string_view url);

}  // namespace games
