#include "games/local_game_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "foundation/text_conversions.h"
#include "games/utf8_text.h"

namespace games::LocalGameDatabase {
namespace {

// The Games columns in file order: the positions are the file format.
constexpr std::string_view kGamesTable =
    "CREATE TABLE IF NOT EXISTS Games (id INTEGER PRIMARY KEY, status INTEGER DEFAULT (0), "
    "gameName VARCHAR (1024), gameType VARCHAR (1024), gameLauncherEXE VARCHAR (1024), "
    "gameRealRunExe VARCHAR (1024), runParam VARCHAR (1024), setupFile VARCHAR (1024), "
    "unSetupExePath VARCHAR (1024), reserved9 VARCHAR (1024), configExePath VARCHAR (1024), "
    "installpath VARCHAR (1024), backGroundImageUrl VARCHAR (2048), "
    "backGroundImagePath VARCHAR (2048), icoUrl VARCHAR (2048), icoFilePath VARCHAR (2048), "
    "coverUrl VARCHAR (1024), coverFilePath VARCHAR (1024), shortcutIconUrl VARCHAR (1024), "
    "shortcutIconFilePath VARCHAR (1024), savedataFolder VARCHAR (1024), "
    "runEnvironments VARCHAR (1024), searchString VARCHAR (1024), locationSearchType INTEGER, "
    "maskColorID INTEGER, reserved25 INTEGER, uploadAuthority INTEGER, installType INTEGER, "
    "reserved28 INTEGER, compatibilityModeReg VARCHAR (1024), torrentUrl VARCHAR (1024), "
    "productName VARCHAR (1024));";
constexpr int kGamesColumns = 32;

// The runs of plain text and integer columns, in file order.
constexpr int kFirstTextColumn = 2;
constexpr std::array<std::wstring GameInfo::*, 10> kTextColumns = {
    &GameInfo::gameName,       &GameInfo::gameType,       &GameInfo::gameLauncherEXE,
    &GameInfo::gameRealRunExe, &GameInfo::runParam,       &GameInfo::setupFile,
    &GameInfo::unSetupExePath, &GameInfo::reserved9,      &GameInfo::configExePath,
    &GameInfo::installpath};
constexpr int kFirstIntegerColumn = 23;
constexpr std::array<int GameInfo::*, 6> kIntegerColumns = {
    &GameInfo::locationSearchType, &GameInfo::maskColorID, &GameInfo::reserved25,
    &GameInfo::uploadAuthority,    &GameInfo::installType, &GameInfo::reserved28};

const std::string kInsertGame =
    "INSERT OR REPLACE INTO Games VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
    "?,?,?,?);";

// A column's value: one call into the library per column, the value's text, length and
// number then read from it (the caller holds Lock(): SQLite takes no mutex of its own).
sqlite3_value* Column(sqlite3_stmt* row, int column) { return sqlite3_column_value(row, column); }
int ColumnInt(sqlite3_stmt* row, int column) { return sqlite3_value_int(Column(row, column)); }

// A text column into a record's field: as ColumnWide and ColumnNarrow, without a temporary.
void ReadWide(sqlite3_stmt* row, int column, std::wstring& field) {
  sqlite3_value* value = Column(row, column);
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  if (text == nullptr || *text == '\0') return field.clear();
  Utf8ToWideInto(std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(value))),
                 field);
}
void ReadNarrow(sqlite3_stmt* row, int column, std::string& field) {
  sqlite3_value* value = Column(row, column);
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  if (text == nullptr) return field.clear();
  const auto size = static_cast<std::size_t>(sqlite3_value_bytes(value));
  // A field too small is made anew at the text's size (assign would grow it by doubling).
  if (field.capacity() < size) field = std::string(text, size);
  else field.assign(text, size);
}

// A piece of the environment list as atol reads it; plain digits up to the next comma or the
// end are read here, anything else by atol itself.
int EnvironmentId(const char* piece) {
  long value = 0;
  const char* at = piece;
  for (; *at >= '0' && *at <= '9' && at - piece < 9; ++at) value = value * 10 + (*at - '0');
  if (at == piece || (*at != ',' && *at != '\0')) return static_cast<int>(std::atol(piece));
  return static_cast<int>(value);
}

void ReadPicture(sqlite3_stmt* row, int urlColumn, PictureInfo& picture) {
  ReadNarrow(row, urlColumn, picture.url);
  ReadWide(row, urlColumn + 1, picture.filePath);
  // The part after the last \ or / (a plain scan: find_last_of searches its set per unit).
  const std::wstring& path = picture.filePath;
  std::size_t name = path.size();
  while (name > 0 && path[name - 1] != L'\\' && path[name - 1] != L'/') --name;
  picture.fileName.assign(path, name);
}

void JoinIdsInto(const std::vector<int>& ids, std::string& text) {
  text.clear();
  for (const int id : ids) {
    if (!text.empty()) text += ',';
    char digits[16];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, id);
    text.append(digits, end);
  }
}

bool IsAscii(const std::string& text) {
  for (const char c : text) {
    if (c == '\0' || static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// ASCII text is the same in the ANSI code pages and in UTF-8.
std::string AnsiToUtf8(const std::string& ansi) {
  if (IsAscii(ansi)) return ansi;
  return foundation::WideToUtf8(foundation::AnsiToWide(ansi));
}
std::string Utf8ToAnsi(const std::string& utf8) {
  if (IsAscii(utf8)) return utf8;
  return foundation::Utf8ToAnsi(utf8);
}

// The records of a map lie far apart in memory, and a row's own work in SQLite evicts them
// from the cache: writing rows in turn, each record and then its texts are asked for ahead
// of their row, so that their misses overlap the work on the rows before.
void PrefetchRecord(const GameInfo& game) {
  const auto* at = reinterpret_cast<const char*>(&game);
  for (std::size_t offset = 0; offset < sizeof(GameInfo); offset += 64) __builtin_prefetch(at + offset);
}
void PrefetchText(const auto& text) {
  const auto* at = reinterpret_cast<const char*>(text.data());
  const std::size_t bytes = text.size() * sizeof(text[0]);
  for (std::size_t offset = 0; offset < bytes; offset += 64) __builtin_prefetch(at + offset);
}
void PrefetchTexts(const GameInfo& game) {
  for (const auto field : kTextColumns) PrefetchText(game.*field);
  for (const PictureInfo* picture : {&game.background, &game.icon, &game.cover, &game.shortcutIcon}) {
    PrefetchText(picture->url);
    PrefetchText(picture->filePath);
  }
  PrefetchText(game.savedataFolder);
  PrefetchText(game.searchString);
  PrefetchText(game.compatibilityModeReg);
  PrefetchText(game.torrentUrl);
  PrefetchText(game.productName);
}

}  // namespace

LocalGameDatabaseImpl::LocalGameDatabaseImpl(std::wstring folder)
    : ILocalDatabase(std::move(folder), kFileName) {}

std::unique_ptr<LocalGameDatabaseImpl> Make(const std::wstring& folder) {
  return std::make_unique<LocalGameDatabaseImpl>(folder);
}

sqlite3* LocalGameDatabaseImpl::Create() {
  sqlite3* handle = OpenFile(true);
  if (handle == nullptr) return nullptr;
  const std::string schema = std::string(kGamesTable) +
                             "CREATE TABLE Version (ver INT);"
                             "CREATE TABLE DatabaseVer (ver INTEGER);"
                             "INSERT INTO Version VALUES(0);"
                             "INSERT INTO DatabaseVer VALUES(1);";
  if (sqlite3_exec(handle, schema.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(handle);
    return nullptr;
  }
  return handle;
}

bool LocalGameDatabaseImpl::EnsureTables() {
  const std::string schema = std::string(kGamesTable) +
                             "CREATE TABLE IF NOT EXISTS Version (ver INT);"
                             "CREATE TABLE IF NOT EXISTS DatabaseVer (ver INTEGER);"
                             "INSERT INTO DatabaseVer SELECT 1 WHERE NOT EXISTS "
                             "(SELECT 1 FROM DatabaseVer);";
  return Execute(schema.c_str());
}

std::vector<ExpectedTable> LocalGameDatabaseImpl::ExpectedTables() const {
  return {{"Games", kGamesColumns}, {"Version", 1}, {"DatabaseVer", 1}};
}

GameInfo LocalGameDatabaseImpl::ReadGameRow(sqlite3_stmt* row) {
  GameInfo game;
  ReadGameRowInto(row, game);
  return game;
}

void LocalGameDatabaseImpl::ReadGameRowInto(sqlite3_stmt* row, GameInfo& game) {
  game.id = ColumnInt(row, 0);
  game.status = ColumnInt(row, 1);
  if (game.status == kStatusDownloading || game.status == kStatusInstalling ||
      game.status == kStatusRunning) {
    game.status = kStatusNotInstalled;
  }
  int column = kFirstTextColumn;
  for (const auto field : kTextColumns) ReadWide(row, column++, game.*field);
  ReadPicture(row, 12, game.background);
  ReadPicture(row, 14, game.icon);
  ReadPicture(row, 16, game.cover);
  ReadPicture(row, 18, game.shortcutIcon);
  ReadNarrow(row, 20, game.savedataFolder);
  if (!IsAscii(game.savedataFolder)) game.savedataFolder = Utf8ToAnsi(game.savedataFolder);
  const auto* environments = reinterpret_cast<const char*>(sqlite3_value_text(Column(row, 21)));
  game.runEnvironments.clear();
  if (environments != nullptr && *environments != '\0') {
    const std::string_view list(environments);
    game.runEnvironments.reserve(1 + static_cast<std::size_t>(std::count(list.begin(), list.end(), ',')));
  }
  // Each comma-separated piece by the rules of atol.
  for (const char* piece = environments; piece != nullptr && *environments != '\0';) {
    game.runEnvironments.push_back(EnvironmentId(piece));
    piece = std::strchr(piece, ',');
    if (piece != nullptr) ++piece;
  }
  ReadWide(row, 22, game.searchString);
  column = kFirstIntegerColumn;
  for (const auto field : kIntegerColumns) game.*field = ColumnInt(row, column++);
  ReadNarrow(row, 29, game.compatibilityModeReg);
  if (!IsAscii(game.compatibilityModeReg))
    game.compatibilityModeReg = Utf8ToAnsi(game.compatibilityModeReg);
  ReadNarrow(row, 30, game.torrentUrl);
  ReadNarrow(row, 31, game.productName);
  game.maskColorID = 1;
}

bool LocalGameDatabaseImpl::LoadGames(std::map<int, GameInfo>& games) {
  auto lock = Lock();
  games.clear();
  if (Open() == nullptr) return false;
  SqliteStatement* select = Prepare("SELECT * FROM Games");
  if (select == nullptr || select->ColumnCount() < kGamesColumns) return false;
  while (select->StepRow()) {
    // Rows come in id order: each new record goes at the end.
    const std::size_t before = games.size();
    const auto entry = games.try_emplace(games.end(), sqlite3_column_int(select->get(), 0));
    if (games.size() != before) ReadGameRowInto(select->get(), entry->second);
  }
  const bool complete = select->Finished();
  select->Reset();
  return complete;
}

bool LocalGameDatabaseImpl::InsertGame(const GameInfo& game) {
  SqliteStatement* insert = Prepare(kInsertGame);
  return insert != nullptr && InsertGame(game, *insert, false);
}

bool LocalGameDatabaseImpl::InsertGame(const GameInfo& game, SqliteStatement& insert,
                                       bool keepRepeated) {
  BoundRow& row = bound_;
  if (!keepRepeated) row.known.fill(false);
  // The row's values in column order, bound in one loop (one small piece of code for every
  // column keeps the row's work in the instruction cache beside SQLite's).
  enum Kind : unsigned char { kInteger, kWide, kNarrow, kAnsi, kEnvironments };
  struct Value {
    Kind kind;
    const void* field;
  };
  const Value values[kGamesColumns] = {
      {kInteger, &game.id},
      {kInteger, &game.status},
      {kWide, &game.gameName},
      {kWide, &game.gameType},
      {kWide, &game.gameLauncherEXE},
      {kWide, &game.gameRealRunExe},
      {kWide, &game.runParam},
      {kWide, &game.setupFile},
      {kWide, &game.unSetupExePath},
      {kWide, &game.reserved9},
      {kWide, &game.configExePath},
      {kWide, &game.installpath},
      {kNarrow, &game.background.url},
      {kWide, &game.background.filePath},
      {kNarrow, &game.icon.url},
      {kWide, &game.icon.filePath},
      {kNarrow, &game.cover.url},
      {kWide, &game.cover.filePath},
      {kNarrow, &game.shortcutIcon.url},
      {kWide, &game.shortcutIcon.filePath},
      {kAnsi, &game.savedataFolder},
      {kEnvironments, &game.runEnvironments},
      {kWide, &game.searchString},
      {kInteger, &game.locationSearchType},
      {kInteger, &game.maskColorID},
      {kInteger, &game.reserved25},
      {kInteger, &game.uploadAuthority},
      {kInteger, &game.installType},
      {kInteger, &game.reserved28},
      {kAnsi, &game.compatibilityModeReg},
      {kNarrow, &game.torrentUrl},
      {kNarrow, &game.productName},
  };
#pragma GCC unroll 1
  for (int at = 0; at < kGamesColumns; ++at) {
    const Value& value = values[at];
    const bool known = row.known[at];
    row.known[at] = true;
    switch (value.kind) {
      case kInteger: {
        const int number = *static_cast<const int*>(value.field);
        if (known && row.integers[at] == number) break;
        insert.BindInt(at + 1, number);
        row.integers[at] = number;
        break;
      }
      case kAnsi:
        // ASCII text is the same in the ANSI code pages and in UTF-8.
        if (!IsAscii(*static_cast<const std::string*>(value.field))) {
          row.made[at] = AnsiToUtf8(*static_cast<const std::string*>(value.field));
          insert.BindTextNoCopy(at + 1, row.made[at]);
          row.known[at] = false;  // made text: the next row binds its own
          break;
        }
        [[fallthrough]];
      case kNarrow: {
        // UTF-8 bound as it is: the record outlives the step.
        const auto& text = *static_cast<const std::string*>(value.field);
        if (known && row.texts[at] == text) break;
        insert.BindTextNoCopy(at + 1, text);
        row.texts[at] = text;
        break;
      }
      case kWide: {
        const auto& text = *static_cast<const std::wstring*>(value.field);
        if (known && row.wides[at] == text) break;
        WideToUtf8Into(text, row.made[at]);
        row.wides[at] = text;
        insert.BindTextNoCopy(at + 1, row.made[at]);  // rebound: the buffer may have moved
        break;
      }
      case kEnvironments: {
        const auto& ids = *static_cast<const std::vector<int>*>(value.field);
        if (known && *row.environments == ids) break;
        JoinIdsInto(ids, row.made[at]);
        row.environments = &ids;
        insert.BindTextNoCopy(at + 1, row.made[at]);
        break;
      }
    }
  }
  const bool written = insert.Run();
  insert.Reset();  // the bindings stay: the next row binds only what it changes
  if (!written) row.known.fill(false);
  return written;
}

bool LocalGameDatabaseImpl::SaveGame(const GameInfo& game) {
  auto lock = Lock();
  if (Open() == nullptr) return false;
  return InsertGame(game);
}

int LocalGameDatabaseImpl::SaveAll(const std::map<int, GameInfo>& games) {
  auto lock = Lock();
  if (Open() == nullptr || !Execute("begin;")) return -1;
  // One statement for every row; each row binds every parameter anew.
  SqliteStatement* insert = Prepare(kInsertGame);
  if (insert == nullptr) {
    Rollback();
    return -1;
  }
  int written = 0;
  bool keepRepeated = false;  // Prepare cleared the bindings
  // The records two rows ahead and the texts of the next one are fetched before their turn.
  auto next = games.begin();
  if (next != games.end()) ++next;
  auto after_next = next;
  if (after_next != games.end()) ++after_next;
  for (const auto& [id, game] : games) {
    if (after_next != games.end()) PrefetchRecord((after_next++)->second);
    if (next != games.end()) PrefetchTexts((next++)->second);
    if (id < kFirstGameId || !game.needsSave) continue;
    if (!InsertGame(game, *insert, keepRepeated)) {
      Rollback();
      return -1;
    }
    keepRepeated = true;
    ++written;
  }
  if (!Commit()) {
    Rollback();
    return -1;
  }
  return written;
}

int LocalGameDatabaseImpl::ReadVersion() {
  auto lock = Lock();
  if (Open() == nullptr) return version_;
  SqliteStatement* select = Prepare("select * from Version");
  if (select == nullptr) return version_;
  if (select->StepRow()) {
    version_ = select->ColumnInt(0);
    select->Reset();
  } else if (select->Finished()) {
    select->Reset();
    WriteVersion(0);
  } else {
    select->Reset();
  }
  return version_;
}

bool LocalGameDatabaseImpl::WriteVersion(int version) {
  auto lock = Lock();
  if (Open() == nullptr || !Execute("begin;")) return false;
  SqliteStatement* insert = nullptr;
  if (Execute("DELETE FROM Version WHERE 1=1;") &&
      (insert = Prepare("INSERT INTO Version VALUES(?);")) != nullptr) {
    insert->BindInt(1, version);
    if (insert->Run() && Commit()) {
      version_ = version;
      return true;
    }
  }
  Rollback();
  return false;
}

void LocalGameDatabaseImpl::AttachTo(GameRegistry& registry) {
  registry_ = &registry;
  registry.AttachDatabase(this);
}

void LocalGameDatabaseImpl::SaveAll() {
  if (registry_ == nullptr) return;
  auto lock = registry_->Lock();
  SaveAll(registry_->games());
}

}  // namespace games::LocalGameDatabase
