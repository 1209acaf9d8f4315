// The catalogue replies of the data service: the whole list, one game and one patch, read as
// the catalogue requests read them.
#include <json/value.h>

#include <initializer_list>

#include "fuzz/fuzz_support.h"
#include "games/game_info_parser.h"
#include "games/product_info.h"
#include "webservices/reply_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Json::Value reply;
  if (!webservices::ParseReply(fuzz::AsText(data, size), reply)) return 0;
  const Json::Value& result = webservices::Member(reply, "result");
  for (const Json::Value* list : std::initializer_list<const Json::Value*>{&reply, &result}) {
    if (list->isArray()) {
      for (Json::ArrayIndex i = 0; i < list->size(); ++i)
        if ((*list)[i].isObject()) games::ParseGameInfo((*list)[i]);
    } else if (list->isObject()) {
      games::ParseGameInfo(*list);
      games::PackageInfo patch;
      games::FillPatchInfo(*list, patch);
    }
  }
  return 0;
}
