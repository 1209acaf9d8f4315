#include "platform/win/code_page.h"

#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cerrno>
#include <map>
#include <memory>
#include <string_view>
#include <type_traits>

namespace win {
namespace {

// wchar_t is UTF-32 in the host's byte order.
constexpr const char* kWideName =
    std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";

std::atomic<unsigned> g_ansi_code_page{kCodePageGbk};
std::atomic<bool> g_file_apis_ansi{true};

std::string IconvName(unsigned code_page) {
  switch (code_page) {
    case kCodePageUtf8: return "UTF-8";
    case 936: return "CP936";
    case 54936: return "GB18030";
    case 20127: return "ASCII";
    case 50220: return "ISO-2022-JP";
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

// The thread's converters and scratch buffer. Destructors that run after the thread's own
// state is gone (other thread-local or static objects at exit) get a state of their own.
struct ThreadState {
  std::map<std::pair<unsigned, bool>, std::unique_ptr<Converter>> converters;
  std::unique_ptr<wchar_t[]> buffer;
  std::size_t size = 0;
  ~ThreadState();
};

thread_local bool t_state_gone = false;

ThreadState::~ThreadState() { t_state_gone = true; }

ThreadState& CurrentState(std::unique_ptr<ThreadState>& late_state) {
  if (!t_state_gone) {
    thread_local ThreadState state;
    return state;
  }
  late_state = std::make_unique<ThreadState>();
  return *late_state;
}

Converter* ConverterFor(ThreadState& state, unsigned code_page, bool to_wide) {
  auto& slot = state.converters[{code_page, to_wide}];
  if (!slot) {
    const std::string name = IconvName(code_page);
    slot = to_wide ? std::make_unique<Converter>(kWideName, name)
                   : std::make_unique<Converter>(name, kWideName);
  }
  return slot->valid() ? slot.get() : nullptr;
}

// The thread's buffer that iconv writes into, 64 KiB at most: iconv's cost per call is
// high, so large texts go in large chunks, and a result grows only by what it holds.
struct Chunk {
  wchar_t* data;
  std::size_t units;  // wide characters, or bytes / sizeof(wchar_t)
};

Chunk ScratchBuffer(ThreadState& state, std::size_t wanted_units) {
  constexpr std::size_t kMaxUnits = 16 * 1024;
  constexpr std::size_t kMinUnits = 64;
  const std::size_t units = std::clamp(wanted_units, kMinUnits, kMaxUnits);
  if (state.size < units) {
    state.buffer = std::make_unique_for_overwrite<wchar_t[]>(units);
    state.size = units;
  }
  return {state.buffer.get(), state.size};
}

// Appends what returns a stateful code page to its initial shift state (nothing for the
// others).
void AppendShiftReset(iconv_t cd, Chunk chunk, std::string& out) {
  char* dst = reinterpret_cast<char*>(chunk.data);
  std::size_t dst_left = chunk.units * sizeof(wchar_t);
  iconv(cd, nullptr, nullptr, &dst, &dst_left);
  out.append(reinterpret_cast<const char*>(chunk.data), chunk.units * sizeof(wchar_t) - dst_left);
}

// Code pages whose bytes 0x00-0x7F are the characters U+0000-U+007F and that keep no
// shift state: pure ASCII text needs no converter call.
bool IsAsciiCompatible(unsigned resolved_code_page) {
  return resolved_code_page == kCodePageUtf8 || resolved_code_page == kCodePageGbk;
}

template <typename Char>
bool IsAscii(std::basic_string_view<Char> text) {
  for (Char c : text) {
    if (static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Char>>(c)) >= 0x80)
      return false;
  }
  return true;
}

}  // namespace

unsigned GetACP() { return g_ansi_code_page.load(); }
unsigned GetOEMCP() { return g_ansi_code_page.load(); }

bool SetAnsiCodePage(unsigned code_page) {
  if (code_page == kCodePageAnsi || code_page == kCodePageOem) return false;
  Converter probe(kWideName, IconvName(code_page));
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
  const unsigned resolved = Resolve(code_page);
  std::unique_ptr<ThreadState> late_state;
  ThreadState& state = CurrentState(late_state);
  Converter* conv = ConverterFor(state, resolved, true);
  if (conv == nullptr) return out;
  if (IsAsciiCompatible(resolved) && IsAscii(bytes)) return std::wstring(bytes.begin(), bytes.end());
  iconv_t cd = conv->get();
  out.reserve(bytes.size());  // a byte gives at most one character in the usual code pages
  const Chunk chunk = ScratchBuffer(state, bytes.size());
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  while (in_left > 0) {
    char* dst = reinterpret_cast<char*>(chunk.data);
    std::size_t dst_left = chunk.units * sizeof(wchar_t);
    const std::size_t rc = iconv(cd, &in, &in_left, &dst, &dst_left);
    out.append(chunk.data, chunk.units - dst_left / sizeof(wchar_t));
    if (rc != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    out.push_back(L'\uFFFD');
    if (errno == EINVAL) break;  // a sequence cut off by the end: one replacement for it
    ++in;                        // EILSEQ: one replacement for the bad byte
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
  const unsigned resolved = Resolve(code_page);
  std::unique_ptr<ThreadState> late_state;
  ThreadState& state = CurrentState(late_state);
  Converter* conv = ConverterFor(state, resolved, false);
  if (conv == nullptr) return out;
  if (IsAsciiCompatible(resolved) && IsAscii(text)) return std::string(text.begin(), text.end());
  iconv_t cd = conv->get();
  out.reserve(text.size() * 2);
  const Chunk chunk = ScratchBuffer(state, text.size());
  char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(text.data()));
  std::size_t in_left = text.size() * sizeof(wchar_t);
  while (in_left > 0) {
    char* dst = reinterpret_cast<char*>(chunk.data);
    std::size_t dst_left = chunk.units * sizeof(wchar_t);
    const std::size_t rc = iconv(cd, &in, &in_left, &dst, &dst_left);
    out.append(reinterpret_cast<const char*>(chunk.data),
               chunk.units * sizeof(wchar_t) - dst_left);
    if (rc != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // A character the code page lacks (or an invalid code point): the default character,
    // written in the initial shift state.
    AppendShiftReset(cd, chunk, out);
    out.push_back(default_char);
    if (used_default != nullptr) *used_default = true;
    const std::size_t skip = in_left < sizeof(wchar_t) ? in_left : sizeof(wchar_t);
    in += skip;
    in_left -= skip;
  }
  AppendShiftReset(cd, chunk, out);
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
