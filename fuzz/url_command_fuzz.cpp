// URL commands of the program's scheme and their queries.
#include <map>
#include <string>

#include "foundation/query_helpers.h"
#include "foundation/url_command_router.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string url(fuzz::AsText(data, size));
  foundation::UrlCommandRouter router;
  // Serves as the handler for each registered command, and is also run directly on the whole
  // address below.
  auto read_query = [](const std::string& query) {
    const std::map<std::string, std::string> values = foundation::ParseQueryString(query);
    int number = 0;
    for (const auto& [key, value] : values) {
      foundation::GetQueryInt(values, key, number);
      foundation::UrlDecode(value);
      foundation::UrlEncode(value);
    }
    foundation::ParseQueryPairs(query, 3);
  };
  for (const char* command : {"rungame", "downloadgame", "login", "open"})
    router.Register(command, read_query);
  router.SplitUrl(url);
  router.Dispatch(url);
  read_query(url);
  // Encoding and decoding give back the text.
  if (foundation::UrlDecode(foundation::UrlEncode(url)) != url) __builtin_trap();
  return 0;
}
