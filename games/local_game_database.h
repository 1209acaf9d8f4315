// gamelist_v6.dat: the local copy of the game catalogue (table Games) and the catalogue
// version it came from (tables Version and DatabaseVer).
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "games/game_registry.h"
#include "games/local_database.h"
#include "games/product_info.h"

namespace games {

namespace LocalGameDatabase {

inline constexpr wchar_t kFileName[] = L"gamelist_v6.dat";
inline constexpr int kSchemaVersion = 1;

class LocalGameDatabaseImpl : public ILocalDatabase, public GameRecordWriter {
 public:
  explicit LocalGameDatabaseImpl(std::wstring folder);

  sqlite3* Create() override;

  // Empties the map and fills it with the Games rows (the first record of an id wins).
  // False when the file cannot be used (the map stays empty).
  bool LoadGames(std::map<int, GameInfo>& games);
  // Replaces the record's row. False when it was not written.
  bool SaveGame(const GameInfo& game);
  // Writes every game with an id from 10000 and needsSave set, in id order, in one
  // transaction; nothing is written when any row fails. Returns the rows written, -1 on
  // failure.
  int SaveAll(const std::map<int, GameInfo>& games);
  // The stored catalogue version (0 written when there is none).
  int ReadVersion();
  bool WriteVersion(int version);
  int KeptVersion() const {
    auto lock = Lock();
    return version_;
  }

  // The registry whose games SaveAll() writes; attaches this object as its writer.
  void AttachTo(GameRegistry& registry);
  // GameRecordWriter: SaveAll of the attached registry's games under its lock.
  void SaveAll() override;

  // The row reader (by column position), public for the tests of the reading rules.
  static GameInfo ReadGameRow(sqlite3_stmt* row);
  static void ReadGameRowInto(sqlite3_stmt* row, GameInfo& game);

 protected:
  bool EnsureTables() override;
  std::vector<ExpectedTable> ExpectedTables() const override;

 private:
  bool InsertGame(const GameInfo& game);
  // `keepRepeated`: the statement still holds the previous row's values, and a parameter
  // the row repeats is left bound (a reset statement keeps its bindings).
  bool InsertGame(const GameInfo& game, SqliteStatement& insert, bool keepRepeated);

  // What each parameter of the insert holds: a text of the record bound as it is, or one
  // made from the record's wide text (or id list) into `made`. The views are compared only
  // within one SaveAll, whose records all outlive its rows.
  struct BoundRow {
    std::array<bool, 32> known{};
    std::array<int, 32> integers{};
    std::array<std::string_view, 32> texts;
    std::array<std::wstring_view, 32> wides;
    const std::vector<int>* environments = nullptr;
    std::array<std::string, 32> made;
  };

  int version_ = 0;
  BoundRow bound_;
  GameRegistry* registry_ = nullptr;
};

std::unique_ptr<LocalGameDatabaseImpl> Make(const std::wstring& folder);

}  // namespace LocalGameDatabase

}  // namespace games
