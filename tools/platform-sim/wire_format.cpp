/*
 * Converts recorded requests and scripted replies to and from JSON objects, carrying bodies as
 * standard Base64 (the +/ alphabet with = padding) so that arbitrary bytes round-trip. Base64 is
 * coded locally, and JSON members are read through webservices helpers. Parsing is strict where a
 * bad value would change behaviour: a malformed header list, bad Base64, an unknown delivery or
 * use, or a timing member that is not a count makes the result nullopt. ScriptFromJson also puts
 * the reason in error. ToJsonLine serialises any value as one compact line.
 */
#include "tools/platform-sim/wire_format.h"

#include <json/writer.h>

#include <array>

#include "tools/platform-sim/service_table.h"
#include "webservices/reply_reader.h"

namespace platform_sim {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps one Base64 character to its 6-bit value 0–63, or to -1 for anything outside the alphabet.
// This includes '=', which the decoder must handle before calling here.
int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// These names must match the ones ScriptFromJson parses. Reply, and any value not listed, falls
// through to "reply".
const char* DeliveryName(Delivery delivery) {
  switch (delivery) {
    case Delivery::DropConnection:
      return "drop";
    case Delivery::PartialThenStall:
      return "partial-then-stall";
    case Delivery::ChunkedThenStall:
      return "chunked-then-stall";
    case Delivery::Reply:
      break;
  }
  return "reply";
}

// Always returns false. Callers use it in a comma expression to store the reason and then return
// nullopt.
bool SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
  return false;
}

// Reads an optional non-negative integer member; false when present but not one.
bool ReadCount(const Json::Value& value, const char* name, std::int64_t& out) {
  const Json::Value& member = webservices::Member(value, name);
  // When the member is absent, out is left untouched, so the caller's default survives. Fractions,
  // strings and negative numbers are rejected.
  if (member.isNull()) return true;
  if (!member.isIntegral() || webservices::NumberOf(member) < 0) return false;
  out = webservices::NumberOf(member);
  return true;
}

}  // namespace

std::string EncodeBase64(std::string_view bytes) {
  std::string text;
  // Four characters per started group of three bytes: for 5 bytes, (5 + 2) / 3 * 4 = 8.
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t at = 0;
  // Packs each full group of three bytes into 24 bits and emits four sextets, highest first.
  for (; at + 3 <= bytes.size(); at += 3) {
    const unsigned group = (static_cast<unsigned char>(bytes[at]) << 16) |
                           (static_cast<unsigned char>(bytes[at + 1]) << 8) |
                           static_cast<unsigned char>(bytes[at + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) text += kAlphabet[(group >> shift) & 63];
  }
  const std::size_t rest = bytes.size() - at;
  // Leftover bytes are padded to four characters: one byte 'M' (0x4D) gives "TQ==", and two bytes
  // "Ma" give "TWE=".
  if (rest > 0) {
    unsigned group = static_cast<unsigned char>(bytes[at]) << 16;
    if (rest == 2) group |= static_cast<unsigned char>(bytes[at + 1]) << 8;
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
  // Only padded input is accepted. The length must be a multiple of four, so "TQ" without "==" is
  // rejected, while empty text decodes to an empty string.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t at = 0; at < text.size(); at += 4) {
    const bool last = at + 4 == text.size();
    std::array<int, 4> sextets{};
    int padding = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text[at + i];
      // '=' is taken as padding only in the third or fourth place of the last group. A '='
      // anywhere else reaches SextetOf and fails.
      if (c == '=' && last && i >= 2) {
        ++padding;
        sextets[i] = 0;
        continue;
      }
      // Rejects a group such as "TQ=A", where a character follows a '='.
      if (padding > 0) return std::nullopt;  // data after padding
      sextets[i] = SextetOf(c);
      if (sextets[i] < 0) return std::nullopt;
    }
    // A group with one '=' yields two bytes and a group with two yields one. Bits below the
    // padding are dropped without a check.
    const unsigned group = (sextets[0] << 18) | (sextets[1] << 12) | (sextets[2] << 6) | sextets[3];
    bytes += static_cast<char>((group >> 16) & 0xFF);
    if (padding < 2) bytes += static_cast<char>((group >> 8) & 0xFF);
    if (padding < 1) bytes += static_cast<char>(group & 0xFF);
  }
  return bytes;
}

// Headers become an array of [name, value] pairs rather than an object, so their order and any
// repeated names survive.
Json::Value RecordToJson(const RecordedRequest& request) {
  Json::Value value(Json::objectValue);
  value["service"] = request.service;
  value["method"] = request.method;
  value["target"] = request.target;
  value["version"] = request.version;
  Json::Value headers(Json::arrayValue);
  for (const auto& [name, header_value] : request.headers) {
    Json::Value pair(Json::arrayValue);
    pair.append(name);
    pair.append(header_value);
    headers.append(pair);
  }
  value["headers"] = headers;
  value["body_base64"] = EncodeBase64(request.body);
  return value;
}

std::optional<RecordedRequest> RecordFromJson(const Json::Value& value) {
  using webservices::Member;
  using webservices::ReadText;
  if (!value.isObject()) return std::nullopt;
  RecordedRequest request;
  request.service = ReadText(value, "service");
  request.method = ReadText(value, "method");
  request.target = ReadText(value, "target");
  request.version = ReadText(value, "version");
  const Json::Value& headers = Member(value, "headers");
  // A missing or non-array headers member rejects the record, as does any element that is not a
  // two-item array.
  if (!headers.isArray()) return std::nullopt;
  for (const Json::Value& pair : headers) {
    if (!pair.isArray() || pair.size() != 2) return std::nullopt;
    request.headers.emplace_back(webservices::TextOf(pair[0]), webservices::TextOf(pair[1]));
  }
  std::optional<std::string> body = DecodeBase64(ReadText(value, "body_base64"));
  // A body that is not valid Base64 rejects the whole record.
  if (!body) return std::nullopt;
  request.body = std::move(*body);
  return request;
}

// Every field is written, defaults included. The route is always written as service and path,
// never as a setting.
Json::Value ScriptToJson(const Route& route, const ScriptedReply& script) {
  Json::Value value(Json::objectValue);
  value["service"] = route.service;
  value["path"] = route.path;
  value["delivery"] = DeliveryName(script.delivery);
  value["status"] = script.status;
  value["body_base64"] = EncodeBase64(script.body);
  value["content_type"] = script.content_type;
  value["delay_ms"] = static_cast<Json::Int64>(script.delay.count());
  value["partial_bytes"] = static_cast<Json::UInt64>(script.partial_bytes);
  value["stall_ms"] = static_cast<Json::Int64>(script.stall.count());
  value["use"] = script.use == ScriptUse::Always ? "always" : "once";
  value["body_contains"] = script.body_contains;
  return value;
}

std::optional<std::pair<Route, ScriptedReply>> ScriptFromJson(const Json::Value& value,
                                                              std::string* error) {
  using webservices::Member;
  using webservices::ReadText;
  // The comma operator discards SetError's false, and nullopt converts to the optional pair.
  if (!value.isObject()) return SetError(error, "a script is a JSON object"), std::nullopt;

  Route route;
  // A non-empty setting takes precedence, and service and path are then ignored. Without a
  // setting, both must be non-empty.
  if (const std::string setting = ReadText(value, "setting"); !setting.empty()) {
    const std::optional<Route> found = RouteForSetting(setting);
    if (!found) return SetError(error, "unknown setting " + setting), std::nullopt;
    route = *found;
  } else {
    route.service = ReadText(value, "service");
    route.path = ReadText(value, "path");
    if (route.service.empty() || route.path.empty())
      return SetError(error, "a script needs a setting, or a service and a path"), std::nullopt;
  }

  ScriptedReply script;
  const std::string delivery = ReadText(value, "delivery");
  // An absent or empty delivery, or "reply", keeps ScriptedReply's default delivery.
  if (delivery == "drop")
    script.delivery = Delivery::DropConnection;
  else if (delivery == "partial-then-stall")
    script.delivery = Delivery::PartialThenStall;
  else if (delivery == "chunked-then-stall")
    script.delivery = Delivery::ChunkedThenStall;
  else if (!delivery.empty() && delivery != "reply")
    return SetError(error, "unknown delivery " + delivery), std::nullopt;

  if (const Json::Value& status = Member(value, "status"); !status.isNull()) {
    if (!status.isIntegral()) return SetError(error, "status is a number"), std::nullopt;
    script.status = webservices::Int32Of(status);
  }
  // body_base64 wins over body when both are given. A member counts as present when it is
  // non-null.
  if (!Member(value, "body_base64").isNull()) {
    std::optional<std::string> body = DecodeBase64(ReadText(value, "body_base64"));
    if (!body) return SetError(error, "body_base64 is no Base64"), std::nullopt;
    script.body = std::move(*body);
  } else {
    script.body = ReadText(value, "body");
  }
  // content_type is replaced only when present, so the reply's default otherwise stays.
  if (!Member(value, "content_type").isNull()) script.content_type = ReadText(value, "content_type");

  std::int64_t delay = 0;
  std::int64_t partial = 0;
  // stall starts from the reply's default, so an absent stall_ms keeps it. An absent delay_ms or
  // partial_bytes becomes zero.
  std::int64_t stall = script.stall.count();
  if (!ReadCount(value, "delay_ms", delay) || !ReadCount(value, "partial_bytes", partial) ||
      !ReadCount(value, "stall_ms", stall))
    return SetError(error, "delay_ms, partial_bytes and stall_ms are counts"), std::nullopt;
  script.delay = std::chrono::milliseconds(delay);
  script.partial_bytes = static_cast<std::size_t>(partial);
  script.stall = std::chrono::milliseconds(stall);

  // An absent or empty use, or "once", keeps the default.
  const std::string use = ReadText(value, "use");
  if (use == "always")
    script.use = ScriptUse::Always;
  else if (!use.empty() && use != "once")
    return SetError(error, "unknown use " + use), std::nullopt;
  script.body_contains = ReadText(value, "body_contains");
  return std::make_pair(std::move(route), std::move(script));
}

std::string ToJsonLine(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

}  // namespace platform_sim
