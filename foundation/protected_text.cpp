/*
 * Protects text for the current user. ProtectText converts it to UTF-8, seals the bytes with the
 * platform's data protection and stores the blob as Base64, and UnprotectText undoes each step in
 * reverse. LooksProtected only decodes the text and compares the blob's first bytes with
 * kBlobMagic. DecodeBase64 rejects malformed text before Crypto++ sees it, so a plain stored value
 * gives nothing instead of stray bytes.
 */
#include "foundation/protected_text.h"

#include <crypto++/base64.h>
#include <crypto++/filters.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/win/code_page.h"
#include "platform/win/data_protection.h"

namespace foundation {
namespace {

constexpr std::string_view kBlobMagic = "PVDP";

bool IsBase64Char(wchar_t c) {
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') ||
         c == L'+' || c == L'/';
}

// Strict Base64: whole groups of four, padding only at the end.
std::optional<std::vector<std::uint8_t>> DecodeBase64(const std::wstring& text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  size_t padding = 0;
  // Padding is counted only at the end; a "=" elsewhere fails IsBase64Char. For "QQ==", padding is
  // 2, the loop copies "QQ" and the two "=" are put back.
  if (text.back() == L'=') padding = text[text.size() - 2] == L'=' ? 2 : 1;
  std::string ascii;
  // The size is at least 4 here, so size minus padding cannot wrap.
  for (size_t i = 0; i < text.size() - padding; ++i) {
    if (!IsBase64Char(text[i])) return std::nullopt;
    ascii.push_back(static_cast<char>(text[i]));
  }
  ascii.append(padding, '=');
  std::string bytes;
  // StringSource takes ownership of the filters passed with new, so none of them is deleted here.
  CryptoPP::StringSource(ascii, true,
                         new CryptoPP::Base64Decoder(new CryptoPP::StringSink(bytes)));
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::wstring EncodeBase64(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  CryptoPP::StringSource(bytes.data(), bytes.size(), true,
                         new CryptoPP::Base64Encoder(new CryptoPP::StringSink(text), false));
  return std::wstring(text.begin(), text.end());
}

}  // namespace

std::optional<std::wstring> ProtectText(const std::wstring& text) {
  // The empty text is returned unprotected; UnprotectText gives nothing for it, because
  // DecodeBase64 rejects empty input.
  if (text.empty()) return std::wstring();
  const std::string utf8 = win::EncodeCodePage(win::kCodePageUtf8, text);
  const std::vector<std::uint8_t> plain(utf8.begin(), utf8.end());
  std::vector<std::uint8_t> blob;
  if (!win::CryptProtectData(plain, blob)) return std::nullopt;
  return EncodeBase64(blob);
}

std::optional<std::wstring> UnprotectText(const std::wstring& stored) {
  const auto blob = DecodeBase64(stored);
  if (!blob) return std::nullopt;
  std::vector<std::uint8_t> plain;
  if (!win::CryptUnprotectData(*blob, plain)) return std::nullopt;
  return win::DecodeCodePage(win::kCodePageUtf8,
                             std::string_view(reinterpret_cast<const char*>(plain.data()),
                                              plain.size()));
}

bool LooksProtected(const std::wstring& stored) {
  const auto blob = DecodeBase64(stored);
  // The blob must be longer than the magic, so a blob holding only the magic does not count.
  return blob && blob->size() > kBlobMagic.size() &&
         std::equal(kBlobMagic.begin(), kBlobMagic.end(), blob->begin());
}

}  // namespace foundation
