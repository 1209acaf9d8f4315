// The JSON reader with the program's \u rules, and the writer of JSON string literals.
#include <json/value.h>

#include "foundation/json_reader.h"
#include "foundation/json_text_rules.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);
  Json::Value root;
  foundation::ParseJson(text, root);
  std::string rewritten;
  foundation::RewriteJsonEscapes(text, rewritten);
  // The writer takes the input as ANSI text; what it writes must read back.
  const std::string quoted = foundation::QuoteJsonString(std::string(text));
  Json::Value back;
  if (!foundation::ParseJson("[" + quoted + "]", back)) __builtin_trap();
  if (size >= 4) {
    std::uint32_t code_point = 0;
    for (int i = 0; i < 4; ++i) code_point = code_point << 8 | data[i];
    char bytes[4];
    if (foundation::DecodeJsonCodePoint(code_point, bytes) > 4) __builtin_trap();
  }
  return 0;
}
