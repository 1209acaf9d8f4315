// Type-safe printf into std::string or std::wstring.
//
// "%%" writes "%"; "%" with any one character after it writes the next argument as a stream
// writes its type (no flags, widths or precisions: in "%5d" the placeholder is "%5").
// Too many arguments throw std::logic_error, too few std::runtime_error.
#pragma once

#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>

namespace foundation {
namespace sprintf_detail {

// Writes the format's text up to the next placeholder and steps over it. Returns false when
// the format ended without one.
template <class Char>
bool CopyUpToPlaceholder(std::basic_ostringstream<Char>& out, const Char*& at) {
  while (*at != Char(0)) {
    if (*at != Char('%')) {
      out.put(*at++);
      continue;
    }
    if (at[1] == Char('%')) {
      out.put(Char('%'));
      at += 2;
      continue;
    }
    ++at;                          // the '%'
    if (*at != Char(0)) ++at;      // the one character that belongs to the placeholder
    return true;
  }
  return false;
}

template <class Char>
void Format(std::basic_ostringstream<Char>& out, const Char*& at) {
  if (CopyUpToPlaceholder(out, at))
    throw std::runtime_error("invalid format string: missing arguments");
}

template <class Char, class First, class... Rest>
void Format(std::basic_ostringstream<Char>& out, const Char*& at, const First& first,
            const Rest&... rest) {
  if (!CopyUpToPlaceholder(out, at))
    throw std::logic_error("extra arguments provided to sprintf");
  out << first;
  Format(out, at, rest...);
}

template <class Char, class... Args>
std::basic_string<Char> Run(const Char* format, const Args&... args) {
  std::basic_ostringstream<Char> out;
  out.imbue(std::locale::classic());
  const Char* at = format;
  Format(out, at, args...);
  return out.str();
}

}  // namespace sprintf_detail

template <class... Args>
std::string SafeSprintf(const char* format, const Args&... args) {
  return sprintf_detail::Run<char>(format, args...);
}

template <class... Args>
std::string SafeSprintf(const std::string& format, const Args&... args) {
  return sprintf_detail::Run<char>(format.c_str(), args...);
}

template <class... Args>
std::wstring SafeSprintf(const wchar_t* format, const Args&... args) {
  return sprintf_detail::Run<wchar_t>(format, args...);
}

template <class... Args>
std::wstring SafeSprintf(const std::wstring& format, const Args&... args) {
  return sprintf_detail::Run<wchar_t>(format.c_str(), args...);
}

}  // namespace foundation
