// The reply of the whole-list request (code 10003) read into game records.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "games/game_entry_fields.h"
#include "games/product_info.h"

namespace games {

enum class ListReader {
  // Streams through the text and builds the records as it goes; a reply it cannot read
  // with certainty (not an object at the top, comments, control characters in strings, a
  // malformed number, deep nesting, ...) is handed to kDocument.
  kStream,
  // Parses the whole text into a document first (the reply-reading rules of every request).
  kDocument,
  // The streaming reader alone, for the tests: -1 (and `games` untouched) where kStream
  // would hand the reply to kDocument.
  kStreamOnly,
};

// Reads a list reply as the catalogue's list request does: 1 when "resultCode" is 1 and
// "result" an array that holds at least one game entry (entries that are no objects are
// skipped; of two with one id the first is kept), then `games` is replaced; 0 otherwise,
// `games` untouched. Both readers give the same records for every reply.
int ReadGameListReply(const std::string& reply, std::map<int, GameInfo>& games,
                      ListReader reader = ListReader::kStream);

// The records of a list as they are read: the first record of each id is kept, built in
// place; Finish reads the install state of all of them in one registry pass and resolves
// their save-data folders.
class GameListBuilder {
 public:
  template <class Entry>
  void Add(const Entry& entry) {
    const int id = entry.Int32(GameKey::kGameId);
    const std::size_t before = games_.size();
    const auto at = games_.try_emplace(games_.end(), id);
    if (games_.size() == before) return;  // the first of an id is kept
    save_data_.emplace_back(&at->second, SaveDataSource{});
    FillGameInfo(entry, at->second, save_data_.back().second);
  }
  void Clear() {
    games_.clear();
    save_data_.clear();
  }
  bool Empty() const { return games_.empty(); }
  std::map<int, GameInfo> Finish();

 private:
  std::map<int, GameInfo> games_;
  std::vector<std::pair<GameInfo*, SaveDataSource>> save_data_;
};

}  // namespace games
