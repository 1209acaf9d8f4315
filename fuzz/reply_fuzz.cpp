// Replies of the web services as the request layer reads them.
#include <json/value.h>

#include "fuzz/fuzz_support.h"
#include "webservices/reply_reader.h"

namespace {

// Reads every member the way the request handlers do, whatever its type.
void ReadAll(const Json::Value& value, int depth) {
  if (depth > 64) return;
  webservices::TextOf(value);
  webservices::NumberOf(value);
  webservices::Int32Of(value);
  if (value.isObject()) {
    for (const std::string& name : value.getMemberNames()) {
      webservices::ReadText(value, name);
      webservices::ReadNumber(value, name);
      webservices::ReadInt32(value, name);
      ReadAll(webservices::Member(value, name), depth + 1);
    }
  } else if (value.isArray()) {
    for (Json::ArrayIndex i = 0; i < value.size() + 1; ++i)
      ReadAll(webservices::Element(value, i), depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);
  webservices::LeadingNumber(text);
  Json::Value root;
  if (webservices::ParseReply(text, root)) ReadAll(root, 0);
  return 0;
}
