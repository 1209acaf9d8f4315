#include "platform/win/code_page.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <memory>

namespace win {
namespace {

std::atomic<unsigned> g_ansi_code_page{kCodePageGbk};
std::atomic<bool> g_file_apis_ansi{true};

std::string IconvName(unsigned code_page) {
  switch (code_page) {
    case kCodePageUtf8: return "UTF-8";
    case 936: return "CP936";
    case 950: return "BIG5";
    case 54936: return "GB18030";
    case 20127: return "ASCII";
    case 28591: return "ISO-8859-1";
    default: return "CP" + std::to_string(code_page);
  }
}

unsigned Resolve(unsigned code_page) {
  if (code_page == kCodePageAnsi) return GetACP();
  if (code_page == kCodePageOem) return GetOEMCP();
  return code_page;
}

// One iconv descriptor per thread, code page and direction: iconv_t is not thread-safe
// and opening one costs more than converting a short text.
class Converter {
 public:
  Converter(const std::string& to, const std::string& from)
      : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (valid()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // reset the shift state
    return cd_;
  }

 private:
  iconv_t cd_;
};

Converter* ConverterFor(unsigned code_page, bool to_wide) {
  thread_local std::map<std::pair<unsigned, bool>, std::unique_ptr<Converter>> cache;
  auto& slot = cache[{code_page, to_wide}];
  if (!slot) {
    const std::string name = IconvName(code_page);
    slot = to_wide ? std::make_unique<Converter>("UTF-32LE", name)
                   : std::make_unique<Converter>(name, "UTF-32LE");
  }
  return slot->valid() ? slot.get() : nullptr;
}

}  // namespace

unsigned GetACP() { return g_ansi_code_page.load(); }
unsigned GetOEMCP() { return g_ansi_code_page.load(); }

bool SetAnsiCodePage(unsigned code_page) {
  if (code_page == kCodePageAnsi || code_page == kCodePageOem) return false;
  Converter probe("UTF-32LE", IconvName(code_page));
  if (!probe.valid()) return false;
  g_ansi_code_page = code_page;
  return true;
}

bool AreFileApisANSI() { return g_file_apis_ansi.load(); }
void SetFileApisToOEM() { g_file_apis_ansi = false; }
void SetFileApisToANSI() { g_file_apis_ansi = true; }

std::wstring DecodeCodePage(unsigned code_page, std::string_view bytes) {
  std::wstring out;
  if (bytes.empty()) return out;
  Converter* conv = ConverterFor(Resolve(code_page), true);
  if (conv == nullptr) return out;
  iconv_t cd = conv->get();
  out.reserve(bytes.size());
  char* in = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  char32_t buffer[1024];
  while (in_left > 0) {
    char* dst = reinterpret_cast<char*>(buffer);
    size_t dst_left = sizeof(buffer);
    const size_t rc = iconv(cd, &in, &in_left, &dst, &dst_left);
    const size_t produced = (sizeof(buffer) - dst_left) / sizeof(char32_t);
    out.append(reinterpret_cast<const wchar_t*>(buffer), produced);
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (truncated sequence): one replacement character for the bad byte.
    out.push_back(L'\uFFFD');
    ++in;
    --in_left;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

std::string EncodeCodePage(unsigned code_page, std::wstring_view text, char default_char,
                           bool* used_default) {
  std::string out;
  if (used_default != nullptr) *used_default = false;
  if (text.empty()) return out;
  Converter* conv = ConverterFor(Resolve(code_page), false);
  if (conv == nullptr) return out;
  iconv_t cd = conv->get();
  out.reserve(text.size() * 2);
  char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(text.data()));
  size_t in_left = text.size() * sizeof(wchar_t);
  char buffer[4096];
  while (in_left > 0) {
    char* dst = buffer;
    size_t dst_left = sizeof(buffer);
    const size_t rc = iconv(cd, &in, &in_left, &dst, &dst_left);
    out.append(buffer, sizeof(buffer) - dst_left);
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // A character the code page lacks (or an invalid code point): the default character.
    out.push_back(default_char);
    if (used_default != nullptr) *used_default = true;
    const size_t skip = in_left < sizeof(wchar_t) ? in_left : sizeof(wchar_t);
    in += skip;
    in_left -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

bool EncodeCharStrict(unsigned code_page, char32_t ch, std::string& out) {
  bool used_default = false;
  const wchar_t text[1] = {static_cast<wchar_t>(ch)};
  std::string bytes = EncodeCodePage(code_page, std::wstring_view(text, 1), '?', &used_default);
  if (used_default || bytes.empty()) return false;
  out += bytes;
  return true;
}

}  // namespace win
