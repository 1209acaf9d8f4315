#include "games/game_list_reply.h"

#include <rapidjson/reader.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "foundation/json_reader.h"
#include "games/game_info_parser.h"
#include "games/utf8_text.h"
#include "webservices/client_request.h"
#include "webservices/reply_reader.h"

namespace games {
namespace {

constexpr std::int32_t kSuccessCode = 1;
constexpr int kRejected = 0;
constexpr int kAccepted = 1;

// A member's value as the streaming reader keeps it (texts point into the handler's buffers).
struct Scalar {
  enum class Kind : std::uint8_t { kAbsent, kNull, kBool, kInt, kUint, kReal, kString, kCompound };
  Scalar() = default;
  explicit Scalar(Kind of) : kind(of) {}

  Kind kind = Kind::kAbsent;
  bool flag = false;
  std::int64_t int_value = 0;    // kInt
  std::uint64_t uint_value = 0;  // kUint: above the int64 range
  std::string_view text;         // kString: into the reader's buffer

  // NumberOf of the same value in a document.
  std::int64_t Number() const {
    switch (kind) {
      case Kind::kInt: return int_value;
      case Kind::kUint: return std::numeric_limits<std::int64_t>::max();
      case Kind::kString: return webservices::LeadingNumber(text);
      default: return 0;
    }
  }
};

std::int32_t SaturateToInt32(std::int64_t value) {
  if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

// The keys whose values are read as wide text (a real number there is read by the document).
bool IsWideKey(GameKey key) {
  switch (key) {
    case GameKey::kShortName:
    case GameKey::kLauncherExePath:
    case GameKey::kGameRunExePath:
    case GameKey::kSetupExePath:
    case GameKey::kUninstallExePath:
    case GameKey::kLocation:
    case GameKey::kConfigExePath:
    case GameKey::kRunParam: return true;
    default: return false;
  }
}

// The `length` bytes at `a` and `b` are equal: eight at a time (the last eight overlapping),
// inline, for the short keys of an entry.
inline bool SameBytes(const char* a, const char* b, std::size_t length) {
  if (length < 8) return std::memcmp(a, b, length) == 0;
  const auto word = [](const char* at) {
    std::uint64_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
  };
  for (std::size_t at = 0; at + 8 < length; at += 8) {
    if (word(a + at) != word(b + at)) return false;
  }
  return word(a + length - 8) == word(b + length - 8);
}

// The entry keys by length, for a look-up without hashing.
class KeyTable {
 public:
  KeyTable() {
    for (std::size_t i = 0; i < kGameKeyNames.size(); ++i) {
      auto& slot = by_length_[kGameKeyNames[i].size()];
      slot[count_[kGameKeyNames[i].size()]++] = static_cast<GameKey>(i);
    }
  }
  // kCount when `name` is none of the keys.
  GameKey Find(const char* name, std::size_t length) const {
    if (length >= by_length_.size()) return GameKey::kCount;
    for (int i = 0; i < count_[length]; ++i) {
      const GameKey key = by_length_[length][static_cast<std::size_t>(i)];
      if (SameBytes(NameOf(key).data(), name, length)) return key;
    }
    return GameKey::kCount;
  }

 private:
  static constexpr std::size_t kLongest = 32;
  std::array<std::array<GameKey, 4>, kLongest> by_length_{};
  std::array<int, kLongest> count_{};
};

const KeyTable& Keys() {
  static const KeyTable table;
  return table;
}

// An entry of the stream, read by key with the rules of the document's reader.
struct StreamEntry {
  const std::array<Scalar, static_cast<std::size_t>(GameKey::kCount)>& members;

  const Scalar& Of(GameKey key) const { return members[static_cast<std::size_t>(key)]; }
  std::int64_t Number(GameKey key) const { return Of(key).Number(); }
  std::int32_t Int32(GameKey key) const { return SaturateToInt32(Number(key)); }
  std::string Text(GameKey key) const {
    const Scalar& value = Of(key);
    if (value.kind == Scalar::Kind::kString) return std::string(value.text);
    if (value.kind == Scalar::Kind::kBool) return value.flag ? "true" : "false";
    return {};
  }
  std::wstring Wide(GameKey key) const {
    const Scalar& value = Of(key);
    switch (value.kind) {
      case Scalar::Kind::kString: return Utf8ToWideText(value.text);
      case Scalar::Kind::kBool: return value.flag ? L"true" : L"false";
      case Scalar::Kind::kInt: return std::to_wstring(value.int_value);
      case Scalar::Kind::kUint: return std::to_wstring(value.uint_value);
      default: return {};  // null, missing, array or object (a real never gets here)
    }
  }
};


// The reply's text as the reader takes it: a copy, padded after its end NUL (where the
// reading stops) with kStreamPadding bytes, whose strings are decoded in place (the handler
// copies what it keeps).
constexpr std::size_t kStreamPadding = 16;
struct InPlaceStream {
  using Ch = char;
  explicit InPlaceStream(char* text) : start(text), src(text), dst(text) {}
  Ch Peek() const { return *src; }
  Ch Take() { return *src++; }
  std::size_t Tell() const { return static_cast<std::size_t>(src - start); }
  Ch* PutBegin() { return dst = src; }
  void Put(Ch c) { *dst++ = c; }
  std::size_t PutEnd(Ch* begin) { return static_cast<std::size_t>(dst - begin); }
  void Flush() {}

  char* start;
  char* src;  // the next byte to read
  char* dst;  // where the string being read is written (never after src)
};

// The stream reader's stack allocator: a type of its own, so that the stack's first
// reservation below is this reader's alone.
struct ListStackAllocator : rapidjson::CrtAllocator {};
using StreamReader = rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, ListStackAllocator>;

}  // namespace
}  // namespace games

namespace rapidjson {
template <>
struct StreamTraits<games::InPlaceStream> {
  enum { copyOptimization = 1 };
};

// RapidJSON's stack compares its top plus the new size with its end before it has any
// memory: an offset added to a null pointer, undefined. This reader's stack allocates first.
namespace internal {
template <>
template <>
inline void Stack<games::ListStackAllocator>::Reserve<char>(size_t count) {
  if (stackTop_ == nullptr || static_cast<size_t>(stackEnd_ - stackTop_) < sizeof(char) * count) Expand<char>(count);
}
template <>
template <>
inline void Stack<games::ListStackAllocator>::Reserve<SizeType>(size_t count) {
  if (stackTop_ == nullptr || static_cast<size_t>(stackEnd_ - stackTop_) < sizeof(SizeType) * count)
    Expand<SizeType>(count);
}
}  // namespace internal

#if defined(__SSE2__)
// The reader's scan of a string's plain run (up to a quote, a backslash or a control byte),
// 16 bytes at a time: the padding keeps every load inside the copy.
template <>
template <>
inline void GenericReader<UTF8<>, UTF8<>, games::ListStackAllocator>::ScanCopyUnescapedString<
    games::InPlaceStream, games::InPlaceStream>(games::InPlaceStream& is, games::InPlaceStream&) {
  char* from = is.src;
  char* to = is.dst;
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i below_space = _mm_set1_epi8(0x1F);
  for (;;) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i special = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
        _mm_cmpeq_epi8(_mm_max_epu8(bytes, below_space), below_space));  // below 0x20
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(special));
    if (mask != 0) {
      const auto length = static_cast<std::size_t>(__builtin_ctz(mask));
      if (to != from) std::memmove(to, from, length);
      is.src = from + length;
      is.dst = to + length;
      return;
    }
    // The 16 bytes read are all behind `from` now: writing them lower overwrites nothing unread.
    if (to != from) _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
    from += 16;
    to += 16;
  }
}
#endif
}  // namespace rapidjson

namespace games {
namespace {

// The streaming reader's handler: keeps "resultCode", builds a record from each object of
// "result" as soon as it ends, and skips everything else. Returning false stops the parse;
// `unsure` then says the document must decide.
class ListHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ListHandler> {
 public:
  static constexpr int kDeepest = 64;

  bool unsure = false;
  Scalar code;
  Scalar::Kind result_kind = Scalar::Kind::kAbsent;
  bool result_is_array = false;
  GameListBuilder list;

  bool Null() { return OnScalar(Scalar{Scalar::Kind::kNull}); }
  bool Bool(bool flag) {
    Scalar value{Scalar::Kind::kBool};
    value.flag = flag;
    return OnScalar(value);
  }
  // Integers that fit 64 bits signed or unsigned, anything else a real, as the document's
  // reader takes them (which rejects a real beyond the range of a double).
  bool Int(int number) { return Integer(number); }
  bool Int64(std::int64_t number) { return Integer(number); }
  bool Uint(unsigned number) { return Integer(number); }
  bool Uint64(std::uint64_t number) {
    if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return Integer(static_cast<std::int64_t>(number));
    Scalar value{Scalar::Kind::kUint};
    value.uint_value = number;
    return OnScalar(value);
  }
  bool Double(double number) {
    // Near the end of the range the reader's rounding may differ from the document's.
    if (!(std::fabs(number) < 1e308)) return Unsure();
    return OnScalar(Scalar{Scalar::Kind::kReal});
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    // The text is decoded where it lies in the reader's copy of the reply (later strings are
    // decoded after it), which outlives the parse: the value points at it.
    if (skipping_) return true;
    Scalar value{Scalar::Kind::kString};
    value.text = std::string_view(text, length);
    return OnScalar(value);
  }
  bool StartObject() { return OnStart(/*object=*/true); }
  bool StartArray() { return OnStart(/*object=*/false); }
  bool EndObject(rapidjson::SizeType) { return OnEnd(); }
  bool EndArray(rapidjson::SizeType) { return OnEnd(); }

  bool Key(const char* name, rapidjson::SizeType length, bool) {
    if (skipping_) return true;
    const std::string_view key(name, length);
    if (depth_ == 1) {
      root_key_ = key == "resultCode" ? RootKey::kCode
                  : key == "result"   ? RootKey::kResult
                                      : RootKey::kOther;
    } else if (depth_ == 3) {
      field_ = Keys().Find(name, length);
    }
    return true;
  }

 private:
  enum class RootKey { kOther, kCode, kResult };

  bool Unsure() {
    unsure = true;
    return false;
  }

  bool Integer(std::int64_t number) {
    Scalar value{Scalar::Kind::kInt};
    value.int_value = number;
    return OnScalar(value);
  }

  bool OnScalar(const Scalar& value) {
    if (skipping_) return true;
    switch (depth_) {
      case 0: return Unsure();  // the document decides what a bare value means
      case 1:
        if (root_key_ == RootKey::kCode) code = value;
        if (root_key_ == RootKey::kResult) {
          result_kind = value.kind;
          result_is_array = false;
          list.Clear();
        }
        return true;
      case 3:
        if (field_ == GameKey::kCount) return true;
        if (value.kind == Scalar::Kind::kReal && IsWideKey(field_)) return Unsure();
        fields_[static_cast<std::size_t>(field_)] = value;
        return true;
      default: return true;  // a scalar element of "result"
    }
  }

  bool OnStart(bool object) {
    if (depth_ >= kDeepest) return Unsure();
    if (skipping_) {
      ++depth_;
      return true;
    }
    bool skip = true;
    switch (depth_) {
      case 0:
        if (!object) return Unsure();
        skip = false;
        break;
      case 1:
        if (root_key_ == RootKey::kCode) code = Scalar{Scalar::Kind::kCompound};
        if (root_key_ == RootKey::kResult) {
          result_kind = Scalar::Kind::kCompound;
          result_is_array = !object;
          list.Clear();
          in_result_ = !object;
          skip = object;
        }
        break;
      case 2:
        if (in_result_ && object) {
          fields_.fill(Scalar{});
          skip = false;
        }
        break;
      case 3:
        if (field_ != GameKey::kCount)
          fields_[static_cast<std::size_t>(field_)] = Scalar{Scalar::Kind::kCompound};
        break;
      default: break;
    }
    if (skip) {
      skipping_ = true;
      skip_depth_ = depth_;
    }
    ++depth_;
    return true;
  }

  bool OnEnd() {
    --depth_;
    if (skipping_) {
      if (depth_ == skip_depth_) skipping_ = false;
      return true;
    }
    if (depth_ == 2 && in_result_) {  // an entry ended
      list.Add(StreamEntry{fields_});
    } else if (depth_ == 1) {
      in_result_ = false;
    }
    return true;
  }

  int depth_ = 0;  // containers open
  bool skipping_ = false;
  int skip_depth_ = 0;
  bool in_result_ = false;
  RootKey root_key_ = RootKey::kOther;
  GameKey field_ = GameKey::kCount;
  std::array<Scalar, static_cast<std::size_t>(GameKey::kCount)> fields_{};
};

// The code as ParseResponseCode reads it.
std::int32_t CodeOf(const Scalar& code) {
  switch (code.kind) {
    case Scalar::Kind::kAbsent:
    case Scalar::Kind::kNull: return webservices::NoResponseCode;
    case Scalar::Kind::kInt:
    case Scalar::Kind::kUint:
    case Scalar::Kind::kString: return SaturateToInt32(code.Number());
    default: return 0;
  }
}

int Accept(GameListBuilder& list, std::map<int, GameInfo>& games) {
  std::map<int, GameInfo> parsed = list.Finish();
  if (parsed.empty()) return kRejected;
  games = std::move(parsed);
  return kAccepted;
}

// -1: the stream cannot say; otherwise the result.
int ReadByStream(const std::string& reply, std::map<int, GameInfo>& games) {
  // \\u escapes, which the program decodes by its own rule, take a rewritten text first.
  std::string rewritten;
  const std::string* text = &reply;
  if (reply.find("\\u") != std::string::npos) {
    if (!foundation::RewriteJsonEscapes(reply, rewritten)) return -1;
    text = &rewritten;
  }
  ListHandler handler;
  // The reply stays as it came (the document may need it): the stream reads a copy.
  const auto copy = std::make_unique_for_overwrite<char[]>(text->size() + 1 + kStreamPadding);
  std::memcpy(copy.get(), text->c_str(), text->size() + 1);
  std::memset(copy.get() + text->size() + 1, 0, kStreamPadding);
  InPlaceStream stream(copy.get());
  StreamReader reader;
  constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag |
                              rapidjson::kParseStopWhenDoneFlag;
  if (!reader.Parse<kFlags>(stream, handler) || handler.unsure) return -1;
  // An object whose "resultCode" is 1 and whose "result" is an array.
  if (CodeOf(handler.code) != kSuccessCode || !handler.result_is_array) return kRejected;
  return Accept(handler.list, games);
}

int ReadByDocument(std::string_view reply, std::map<int, GameInfo>& games) {
  Json::Value root;
  const std::int32_t code = webservices::ClientRequest::ParseResponseCode(reply, root, "resultCode");
  const Json::Value& result = webservices::Member(root, "result");
  if (code != kSuccessCode || result.isNull() || !result.isArray()) return kRejected;
  GameListBuilder list;
  for (const Json::Value& entry : result) {
    if (entry.isObject()) AddGameEntry(entry, list);
  }
  root = Json::Value();  // the document goes before the install states are read
  return Accept(list, games);
}

}  // namespace

std::map<int, GameInfo> GameListBuilder::Finish() {
  std::vector<ProductInfo*> products;
  products.reserve(save_data_.size());
  for (const auto& [game, source] : save_data_) products.push_back(game);
  RefreshInstallStates(products);
  for (auto& [game, source] : save_data_) game->ApplySaveDataFolder(source.kind, source.sub_folder);
  save_data_.clear();
  return std::move(games_);
}

int ReadGameListReply(const std::string& reply, std::map<int, GameInfo>& games, ListReader reader) {
  if (reader != ListReader::kDocument) {
    const int result = ReadByStream(reply, games);
    if (result >= 0 || reader == ListReader::kStreamOnly) return result;
  }
  return ReadByDocument(reply, games);
}

}  // namespace games
