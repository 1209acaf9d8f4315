// The game-list reply of the data service, read by the streaming reader and by the document
// reader: neither may read outside the text, and both must agree on what the list holds.
#include <cstdlib>
#include <map>
#include <string>

#include "fuzz/fuzz_support.h"
#include "games/game_list_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::ScratchFolder scratch;
  const std::string reply(fuzz::AsText(data, size));
  std::map<int, games::GameInfo> streamed;
  std::map<int, games::GameInfo> parsed;
  const int stream_count = games::ReadGameListReply(reply, streamed, games::ListReader::kStream);
  const int document_count = games::ReadGameListReply(reply, parsed, games::ListReader::kDocument);
  if (stream_count != document_count || streamed.size() != parsed.size()) std::abort();
  for (auto s = streamed.begin(), p = parsed.begin(); s != streamed.end(); ++s, ++p) {
    const games::GameInfo& a = s->second;
    const games::GameInfo& b = p->second;
    if (s->first != p->first || a.gameName != b.gameName || a.productName != b.productName ||
        a.torrentUrl != b.torrentUrl || a.gameLauncherEXE != b.gameLauncherEXE || a.setupFile != b.setupFile ||
        a.savedataFolder != b.savedataFolder || a.runEnvironments != b.runEnvironments ||
        a.cover.url != b.cover.url)
      std::abort();
  }
  return 0;
}
