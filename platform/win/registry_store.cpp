/*
 * Maps registry keys and values onto one SQLite file per hive, with each key a row that points at
 * its parent row and each value a row that points at its key. Every public call picks its hive's
 * Database through DatabaseOf and hands a lambda to Database::Run. Run opens the store on first
 * use, checks it with Problem and creates the schema with Prepare. It then wraps the lambda in a
 * transaction, which is BEGIN IMMEDIATE for writes. Inside the lambda, Query objects borrow
 * statements that the Connection compiled once. Names are matched through their folded form in the
 * fold columns, while the name columns keep the case given at creation.
 */
#include "platform/win/registry_store.h"

#include <glog/logging.h>
#include <sqlite3.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/win/code_page.h"
#include "platform/win/damaged_file.h"
#include "platform/win/letter_case.h"
#include "platform/win/paths.h"

namespace win::registry_store {
namespace fs = std::filesystem;
namespace {

// Atomic because SetBusyTimeout writes it without any lock while Run and Open read it under the
// mutexes of different hives.
std::atomic<int> g_busy_timeout_ms{5000};

// Names and string data are stored as UTF-8. The wide form is used only at this file's boundary.
std::string ToUtf8(const std::wstring& text) { return EncodeCodePage(kCodePageUtf8, text); }
std::wstring FromUtf8(std::string_view text) { return DecodeCodePage(kCodePageUtf8, text); }

// The mask drops SQLite's extended bits, which are switched on at open. For example,
// SQLITE_BUSY_SNAPSHOT (517) masks to SQLITE_BUSY (5) and gives ERROR_BUSY. ERROR_BADDB is the
// code that makes Database close and later re-judge the store.
LONG ErrorFromSqlite(int rc) {
  switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: return ERROR_SUCCESS;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ERROR_BUSY;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return ERROR_BADDB;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return ERROR_ACCESS_DENIED;
    case SQLITE_FULL: return ERROR_DISK_FULL;
    default: return ERROR_REGISTRY_IO_FAILED;
  }
}

// A connection with its statements compiled once and kept until it is closed. Used under
// the hive's mutex only.
class Connection {
 public:
  explicit Connection(sqlite3* db) : db_(db) {}
  ~Connection() {
    for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* handle() const { return db_; }

  // The statement of this SQL text (keyed by the literal's address), compiled on first use.
  int Statement(const char* sql, sqlite3_stmt** statement) {
    if (auto found = statements_.find(sql); found != statements_.end()) {
      *statement = found->second;
      return SQLITE_OK;
    }
    *statement = nullptr;
    const int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(*statement);
      *statement = nullptr;
      return rc;
    }
    statements_.emplace(sql, *statement);
    return SQLITE_OK;
  }

  // Runs a statement without results (transaction control).
  int Run(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    int rc = Statement(sql, &statement);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
  }

 private:
  sqlite3* db_;
  std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

// One cached statement with its parameters bound in order; reset and unbound when done.
class Query {
 public:
  // A failed compile is kept in rc_, so every later Bind call does nothing and Step returns that
  // error.
  Query(Connection& connection, const char* sql) {
    rc_ = connection.Statement(sql, &statement_);
  }
  // Resets and unbinds the shared cached statement so that the next Query with the same SQL starts
  // from a clean state.
  ~Query() {
    if (statement_ == nullptr) return;
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  Query& Bind(std::int64_t value) {
    // SQLite numbers its parameters from 1, hence the pre-increment. Binds must be called in the
    // order of the placeholders.
    if (rc_ == SQLITE_OK) rc_ = sqlite3_bind_int64(statement_, ++index_, value);
    return *this;
  }
  // SQLITE_TRANSIENT makes SQLite copy the text, so the temporary strings passed by callers may
  // die before Step.
  Query& BindText(const std::string& text) {
    if (rc_ == SQLITE_OK)
      rc_ = sqlite3_bind_text(statement_, ++index_, text.data(),
                              static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Query& BindBlob(const std::string& bytes) {
    // A null pointer would bind SQL NULL, so an empty blob gets a valid one.
    if (rc_ == SQLITE_OK)
      rc_ = sqlite3_bind_blob(statement_, ++index_, bytes.empty() ? "" : bytes.data(),
                              static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error.
  int Step() {
    // Stepping goes on after SQLITE_ROW, so a while loop can read every row. Once SQLITE_DONE or
    // an error is returned, later calls return that same code.
    if (rc_ != SQLITE_OK && rc_ != SQLITE_ROW) return rc_;
    rc_ = sqlite3_step(statement_);
    return rc_;
  }
  std::int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }
  // This also reads TEXT columns as raw bytes. A zero-length value gives a null pointer here and
  // becomes an empty string.
  std::string Bytes(int column) const {
    const void* data = sqlite3_column_blob(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    return data == nullptr ? std::string() : std::string(static_cast<const char*>(data), size);
  }

 private:
  sqlite3_stmt* statement_ = nullptr;
  int rc_ = SQLITE_OK;
  int index_ = 0;
};

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// The one-row result of a pragma read while opening.
int PragmaRow(sqlite3* db, const char* sql, std::int64_t* value) {
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW && value != nullptr) *value = sqlite3_column_int64(statement, 0);
  sqlite3_finalize(statement);
  return rc;
}

// Row 1 is the hive's root (kRootKey), with an empty name. UNIQUE(parent, fold) lets no two
// siblings differ only in case. ON DELETE CASCADE removes a key's subtree and values, but only
// while foreign_keys is on. user_version 1 tells Prepare that the schema already exists.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER REFERENCES keys(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  fold TEXT NOT NULL,
  UNIQUE(parent, fold));
INSERT OR IGNORE INTO keys(id, parent, name, fold) VALUES(1, NULL, '', '');
CREATE TABLE IF NOT EXISTS key_values(
  key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  fold TEXT NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  PRIMARY KEY(key, fold));
PRAGMA user_version = 1;
)sql";

// Work done inside one transaction; returns a Win32 code.
using Work = std::function<LONG(Connection& db)>;

// What is wrong with an open store: "" when its check passes and its tables have their
// columns. `busy` is set when another connection kept it from being judged.
std::string Problem(sqlite3* db, bool* busy) {
  *busy = false;
  sqlite3_stmt* check = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(check);
  std::string problem;
  if (rc == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    // On a healthy database, quick_check returns the single row "ok". Any other first row is
    // reported as damage.
    if (text == nullptr || std::string(text) != "ok") problem = std::string("quick check: ") + (text ? text : "");
  } else {
    *busy = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
    problem = sqlite3_errmsg(db);
  }
  sqlite3_finalize(check);
  // A store marked as ours has both tables; a table of our names has our columns.
  std::int64_t version = 0;
  if (problem.empty() && PragmaRow(db, "PRAGMA user_version", &version) != SQLITE_ROW) problem = sqlite3_errmsg(db);
  const struct {
    const char* sql;
    std::int64_t columns;
  } tables[] = {{"SELECT count(*) FROM pragma_table_info('keys')", 4},
                {"SELECT count(*) FROM pragma_table_info('key_values')", 5}};
  for (const auto& table : tables) {
    if (!problem.empty()) break;
    std::int64_t columns = -1;
    if (PragmaRow(db, table.sql, &columns) != SQLITE_ROW) {
      problem = sqlite3_errmsg(db);
    } else if ((columns != 0 || version >= 1) && columns != table.columns) {
      problem = std::string("unexpected tables (") + table.sql + " gives " + std::to_string(columns) + ")";
    }
  }
  return problem;
}

// A hive's database connection, opened on first use and reopened when the root changes or
// after the file was found damaged. A store that fails its check at open is moved aside
// (with its journal files) and made again empty.
class Database {
 public:
  explicit Database(const char* file_name) : file_name_(file_name) {}
  ~Database() { Close(); }

  // The stores moved aside since the last call.
  std::vector<fs::path> TakeSetAside() {
    std::lock_guard lock(mutex_);
    return std::exchange(set_aside_, {});
  }

  // The mutex serializes all use of this hive's single connection and its cached statements. The
  // busy timeout is set again on every call so that SetBusyTimeout also applies to a connection
  // that is already open. BEGIN IMMEDIATE takes the write lock at the start, so a write never
  // fails later while upgrading a read lock.
  LONG Run(bool write, const Work& work) {
    std::lock_guard lock(mutex_);
    if (LONG error = Open(); error != ERROR_SUCCESS) return error;
    sqlite3_busy_timeout(db_, g_busy_timeout_ms.load());
    if (int rc = connection_->Run(write ? "BEGIN IMMEDIATE" : "BEGIN"); rc != SQLITE_OK)
      return Failed(rc);
    const LONG result = work(*connection_);
    // Any failure from the work undoes its partial changes. After ERROR_BADDB the connection is
    // closed, so the next call reopens the store and judges it again.
    if (result != ERROR_SUCCESS) {
      connection_->Run("ROLLBACK");
      if (result == ERROR_BADDB) Close();
      return result;
    }
    if (int rc = connection_->Run("COMMIT"); rc != SQLITE_OK) {
      connection_->Run("ROLLBACK");
      return Failed(rc);
    }
    return ERROR_SUCCESS;
  }

 private:
  LONG Failed(int rc) {
    const LONG error = ErrorFromSqlite(rc);
    if (error == ERROR_BADDB) Close();
    return error;
  }

  LONG Open() {
    // The path is rebuilt on every call, so a change of the root makes the next call close the old
    // store and open the one under the new root.
    const fs::path folder = ParvoloRoot() / "registry";
    const fs::path path = folder / file_name_;
    if (db_ != nullptr && path == path_) return ERROR_SUCCESS;
    Close();
    std::error_code ec;
    // create_directories returns true only when it made the folder, so permissions are narrowed
    // only on a folder created here.
    if (fs::create_directories(folder, ec))
      fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (!fs::is_directory(folder, ec)) return ERROR_REGISTRY_IO_FAILED;

    // Judged before anything is written to it.
    int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    std::string problem;
    if (rc == SQLITE_OK) {
      sqlite3_extended_result_codes(db_, 1);
      sqlite3_busy_timeout(db_, g_busy_timeout_ms.load());
      bool busy = false;
      problem = Problem(db_, &busy);
      // Closing here means the next call opens the file again and repeats the check.
      if (busy) {
        Close();
        return ERROR_BUSY;  // judged on a later call
      }
    }
    if (rc == SQLITE_OK && problem.empty()) {
      rc = Prepare();
      // A schema step that reports damage also sends the store aside. Other failures, such as
      // busy, fall through to the error return below.
      if (ErrorFromSqlite(rc) == ERROR_BADDB) problem = sqlite3_errmsg(db_);
    }
    if (!problem.empty()) {
      Close();
      // When the file cannot be moved, the hive stays unusable and each call reports ERROR_BADDB.
      // When the move works, the new empty store is prepared without being checked again.
      if (!SetAside(path, problem)) return ERROR_BADDB;
      rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
      if (rc == SQLITE_OK) rc = Prepare();
    }
    // Close also frees the handle that sqlite3_open_v2 can return even when it fails.
    if (rc != SQLITE_OK) {
      Close();
      return ErrorFromSqlite(rc);
    }
    connection_ = std::make_unique<Connection>(db_);
    path_ = path;
    return ERROR_SUCCESS;
  }

  // Moves the damaged store aside with its journals.
  bool SetAside(const fs::path& path, const std::string& problem) {
    auto aside = SetAsideDamagedFile({.path = path,
                                      .what = "registry store",
                                      .reason = problem,
                                      .consequence = "a new one is made",
                                      .companions = {"-wal", "-shm", "-journal"}});
    if (!aside) return false;
    set_aside_.push_back(std::move(*aside));
    return true;
  }

  // foreign_keys is a per-connection setting, so it is set on every open. Without it, deleting a
  // key would leave its sub keys and values behind. The schema is created inside BEGIN IMMEDIATE
  // so that two processes making it at once take turns. IF NOT EXISTS and INSERT OR IGNORE make
  // the second run harmless.
  int Prepare() {
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, g_busy_timeout_ms.load());
    // Setting journal_mode returns one row with the resulting mode, hence the check against
    // SQLITE_ROW.
    if (int rc = PragmaRow(db_, "PRAGMA journal_mode=WAL", nullptr); rc != SQLITE_ROW) return rc;
    if (int rc = Exec(db_, "PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON"); rc != SQLITE_OK)
      return rc;
    std::int64_t schema_version = 0;
    if (int rc = PragmaRow(db_, "PRAGMA user_version", &schema_version); rc != SQLITE_ROW)
      return rc;
    if (schema_version >= 1) return SQLITE_OK;
    if (int rc = Exec(db_, "BEGIN IMMEDIATE"); rc != SQLITE_OK) return rc;
    int rc = Exec(db_, kSchema);
    if (rc == SQLITE_OK) rc = Exec(db_, "COMMIT");
    if (rc != SQLITE_OK) Exec(db_, "ROLLBACK");
    return rc;
  }

  void Close() {
    connection_.reset();  // its statements go before the connection
    if (db_ != nullptr) sqlite3_close_v2(db_);
    db_ = nullptr;
    path_.clear();
  }

  const char* file_name_;
  std::mutex mutex_;
  std::vector<fs::path> set_aside_;
  sqlite3* db_ = nullptr;
  std::unique_ptr<Connection> connection_;
  fs::path path_;
};

// The array is indexed by the Hive enumerators, in order: kClassesRoot → HKCR.db, kCurrentUser →
// HKCU.db, kLocalMachine → HKLM.db.
Database& DatabaseOf(Hive hive) {
  // Kept for the life of the process so that late callers never meet a closed store.
  static auto* databases = new std::array<Database, 3>{
      Database("HKCR.db"), Database("HKCU.db"), Database("HKLM.db")};
  return (*databases)[static_cast<size_t>(hive)];
}

// ERROR_KEY_DELETED means an id held by an open handle whose key is gone, for example after
// another process deleted it.
LONG KeyExists(Connection& db, KeyId key) {
  Query query(db, "SELECT 1 FROM keys WHERE id = ?");
  const int rc = query.Bind(key).Step();
  if (rc == SQLITE_ROW) return ERROR_SUCCESS;
  if (rc == SQLITE_DONE) return ERROR_KEY_DELETED;
  return ErrorFromSqlite(rc);
}

// The lookup matches on the folded name, so "Software" finds a child created as "SOFTWARE".
LONG FindChild(Connection& db, KeyId parent, const std::wstring& name, KeyId* child) {
  Query query(db, "SELECT id FROM keys WHERE parent = ? AND fold = ?");
  const int rc = query.Bind(parent).BindText(ToUtf8(FoldName(name))).Step();
  if (rc == SQLITE_ROW) {
    *child = query.Int(0);
    return ERROR_SUCCESS;
  }
  if (rc == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
  return ErrorFromSqlite(rc);
}

// `from` is checked first, so a deleted starting key gives ERROR_KEY_DELETED rather than
// ERROR_FILE_NOT_FOUND. An empty path returns `from` itself.
LONG Walk(Connection& db, KeyId from, const std::vector<std::wstring>& path, KeyId* result) {
  if (LONG error = KeyExists(db, from); error != ERROR_SUCCESS) return error;
  KeyId current = from;
  for (const std::wstring& name : path) {
    if (LONG error = FindChild(db, current, name, &current); error != ERROR_SUCCESS)
      return error;
  }
  *result = current;
  return ERROR_SUCCESS;
}

// The query must select name, type and data in that column order. No row is reported as
// ERROR_FILE_NOT_FOUND, and callers map this to their own code.
LONG ReadValueRow(Query& query, StoredValue* result) {
  const int rc = query.Step();
  if (rc == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
  if (rc != SQLITE_ROW) return ErrorFromSqlite(rc);
  result->name = FromUtf8(query.Bytes(0));
  result->type = static_cast<DWORD>(query.Int(1));
  result->data = query.Bytes(2);
  return ERROR_SUCCESS;
}

}  // namespace

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

std::wstring FoldName(const std::wstring& name) { return FoldCase(name); }

// For example, "\\a\\\\b\\" gives {"a", "b"}, and an empty path gives no parts, which means the
// starting key.
std::vector<std::wstring> SplitKeyPath(const std::wstring& path) {
  // Each part made once at its size (a catalogue asks for thousands of keys in one pass).
  std::vector<std::wstring> parts;
  for (std::size_t start = 0; start < path.size();) {
    std::size_t end = path.find(L'\\', start);
    if (end == std::wstring::npos) end = path.size();
    if (end > start) parts.emplace_back(path, start, end - start);
    start = end + 1;
  }
  return parts;
}

// This takes effect on the next Run of each hive.
void SetBusyTimeout(std::chrono::milliseconds timeout) {
  g_busy_timeout_ms = static_cast<int>(timeout.count());
}

LONG OpenKey(Hive hive, KeyId from, const std::vector<std::wstring>& path, KeyId* result) {
  return DatabaseOf(hive).Run(false, [&](Connection& db) { return Walk(db, from, path, result); });
}

// Each missing part is inserted under the part before it, and the new row id becomes the parent
// for the next part. `*created` tells about the last part only. With "a" existing and "b" missing,
// {a, b} sets it to true, and an empty path leaves it false.
LONG CreateKey(Hive hive, KeyId from, const std::vector<std::wstring>& path, KeyId* result,
               bool* created) {
  return DatabaseOf(hive).Run(true, [&](Connection& db) {
    if (LONG error = KeyExists(db, from); error != ERROR_SUCCESS) return error;
    KeyId current = from;
    *created = false;
    for (const std::wstring& name : path) {
      LONG error = FindChild(db, current, name, &current);
      if (error == ERROR_FILE_NOT_FOUND) {
        Query insert(db, "INSERT INTO keys(parent, name, fold) VALUES(?, ?, ?)");
        const int rc = insert.Bind(current).BindText(ToUtf8(name)).BindText(ToUtf8(FoldName(name))).Step();
        if (rc != SQLITE_DONE) return ErrorFromSqlite(rc);
        current = sqlite3_last_insert_rowid(db.handle());
        *created = true;
      } else if (error != ERROR_SUCCESS) {
        return error;
      } else {
        *created = false;
      }
    }
    *result = current;
    return ERROR_SUCCESS;
  });
}

// With `tree` true, deleting the one row lets the cascade remove every key and value below it.
// With `tree` false, a single child is enough to refuse.
LONG DeleteKey(Hive hive, KeyId from, const std::vector<std::wstring>& path, bool tree) {
  return DatabaseOf(hive).Run(true, [&](Connection& db) {
    KeyId target = 0;
    if (LONG error = Walk(db, from, path, &target); error != ERROR_SUCCESS) return error;
    if (target == kRootKey) return ERROR_ACCESS_DENIED;
    if (!tree) {
      Query children(db, "SELECT 1 FROM keys WHERE parent = ? LIMIT 1");
      const int rc = children.Bind(target).Step();
      if (rc == SQLITE_ROW) return ERROR_ACCESS_DENIED;
      if (rc != SQLITE_DONE) return ErrorFromSqlite(rc);
    }
    Query remove(db, "DELETE FROM keys WHERE id = ?");
    return ErrorFromSqlite(remove.Bind(target).Step());
  });
}

// Deleting the child rows cascades through their whole subtrees. The key's own values are not
// reached by the cascade, so they are deleted separately.
LONG ClearKey(Hive hive, KeyId key) {
  return DatabaseOf(hive).Run(true, [&](Connection& db) {
    if (LONG error = KeyExists(db, key); error != ERROR_SUCCESS) return error;
    Query keys(db, "DELETE FROM keys WHERE parent = ?");
    if (LONG error = ErrorFromSqlite(keys.Bind(key).Step()); error != ERROR_SUCCESS) return error;
    Query values(db, "DELETE FROM key_values WHERE key = ?");
    return ErrorFromSqlite(values.Bind(key).Step());
  });
}

LONG QueryValue(Hive hive, KeyId key, const std::wstring& name, StoredValue* result) {
  return DatabaseOf(hive).Run(false, [&](Connection& db) {
    if (LONG error = KeyExists(db, key); error != ERROR_SUCCESS) return error;
    Query query(db, "SELECT name, type, data FROM key_values WHERE key = ? AND fold = ?");
    query.Bind(key).BindText(ToUtf8(FoldName(name)));
    return ReadValueRow(query, result);
  });
}

// String types are bound as TEXT and all other types as BLOB. An update in place keeps the row's
// rowid, which is what EnumValue orders by.
LONG SetValue(Hive hive, KeyId key, const StoredValue& value) {
  return DatabaseOf(hive).Run(true, [&](Connection& db) {
    if (LONG error = KeyExists(db, key); error != ERROR_SUCCESS) return error;
    // An existing value keeps its name's case and its place in the enumeration order.
    Query upsert(db,
                 "INSERT INTO key_values(key, name, fold, type, data) VALUES(?, ?, ?, ?, ?) "
                 "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
    upsert.Bind(key).BindText(ToUtf8(value.name)).BindText(ToUtf8(FoldName(value.name)));
    upsert.Bind(value.type);
    if (IsStringType(value.type)) upsert.BindText(value.data);
    else upsert.BindBlob(value.data);
    return ErrorFromSqlite(upsert.Step());
  });
}

LONG DeleteValue(Hive hive, KeyId key, const std::wstring& name) {
  return DatabaseOf(hive).Run(true, [&](Connection& db) {
    if (LONG error = KeyExists(db, key); error != ERROR_SUCCESS) return error;
    Query remove(db, "DELETE FROM key_values WHERE key = ? AND fold = ?");
    const int rc = remove.Bind(key).BindText(ToUtf8(FoldName(name))).Step();
    if (rc != SQLITE_DONE) return ErrorFromSqlite(rc);
    // Deleting nothing is not an SQL error, so the number of changed rows is what tells a missing
    // value apart.
    return sqlite3_changes(db.handle()) == 0 ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
  });
}

// Each index is a separate query in its own transaction. Keys that other callers add or remove
// between calls shift the positions of later names.
LONG EnumKey(Hive hive, KeyId key, DWORD index, std::wstring* name) {
  return DatabaseOf(hive).Run(false, [&](Connection& db) {
    if (LONG error = KeyExists(db, key); error != ERROR_SUCCESS) return error;
    Query query(db, "SELECT name FROM keys WHERE parent = ? ORDER BY fold LIMIT 1 OFFSET ?");
    const int rc = query.Bind(key).Bind(index).Step();
    if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
    if (rc != SQLITE_ROW) return ErrorFromSqlite(rc);
    *name = FromUtf8(query.Bytes(0));
    return ERROR_SUCCESS;
  });
}

// One failed read does not stop the batch: a missing key or value leaves that read at
// ERROR_FILE_NOT_FOUND. Any other error ends the whole read transaction.
LONG QueryValues(Hive hive, std::vector<ValueRead*>& reads) {
  return DatabaseOf(hive).Run(false, [&](Connection& db) {
    // The folded names of each listed key's sub keys; a key is listed on first use.
    std::map<KeyId, std::unordered_map<std::wstring, KeyId>> children;
    // Each parent's children are fetched once and kept in memory. The stored fold column is
    // matched against FoldName(name), so both must come from the same folding.
    const auto child_of = [&](KeyId parent, const std::wstring& name, KeyId* child) -> LONG {
      auto listed = children.find(parent);
      if (listed == children.end()) {
        std::unordered_map<std::wstring, KeyId> names;
        Query query(db, "SELECT id, fold FROM keys WHERE parent = ?");
        query.Bind(parent);
        int rc;
        while ((rc = query.Step()) == SQLITE_ROW) names.emplace(FromUtf8(query.Bytes(1)), query.Int(0));
        if (rc != SQLITE_DONE) return ErrorFromSqlite(rc);
        listed = children.emplace(parent, std::move(names)).first;
      }
      const auto found = listed->second.find(FoldName(name));
      if (found == listed->second.end()) return ERROR_FILE_NOT_FOUND;
      *child = found->second;
      return ERROR_SUCCESS;
    };
    for (ValueRead* read : reads) {
      KeyId key = kRootKey;
      // Starting from success means a read with an empty path reads a value of the root key
      // itself.
      read->result = ERROR_SUCCESS;
      for (const std::wstring& name : read->path) {
        read->result = child_of(key, name, &key);
        if (read->result != ERROR_SUCCESS) break;
      }
      if (read->result == ERROR_FILE_NOT_FOUND) continue;
      if (read->result != ERROR_SUCCESS) return read->result;
      Query query(db, "SELECT name, type, data FROM key_values WHERE key = ? AND fold = ?");
      query.Bind(key).BindText(ToUtf8(FoldName(read->name)));
      read->result = ReadValueRow(query, &read->value);
      if (read->result != ERROR_SUCCESS && read->result != ERROR_FILE_NOT_FOUND)
        return read->result;
    }
    return ERROR_SUCCESS;
  });
}

// Values come in rowid order, which is the order they were created, because SetValue's update
// keeps the rowid. ERROR_FILE_NOT_FOUND past the last value becomes ERROR_NO_MORE_ITEMS.
LONG EnumValue(Hive hive, KeyId key, DWORD index, StoredValue* result) {
  return DatabaseOf(hive).Run(false, [&](Connection& db) {
    if (LONG error = KeyExists(db, key); error != ERROR_SUCCESS) return error;
    Query query(db,
                "SELECT name, type, data FROM key_values WHERE key = ? ORDER BY rowid "
                "LIMIT 1 OFFSET ?");
    query.Bind(key).Bind(index);
    const LONG error = ReadValueRow(query, result);
    return error == ERROR_FILE_NOT_FOUND ? ERROR_NO_MORE_ITEMS : error;
  });
}

// Each hive's list is emptied as it is taken, so a later call returns only stores set aside after
// this one.
std::vector<std::filesystem::path> TakeSetAsideStores() {
  std::vector<fs::path> all;
  for (Hive hive : {Hive::kClassesRoot, Hive::kCurrentUser, Hive::kLocalMachine}) {
    std::vector<fs::path> some = DatabaseOf(hive).TakeSetAside();
    all.insert(all.end(), some.begin(), some.end());
  }
  return all;
}

}  // namespace win::registry_store
