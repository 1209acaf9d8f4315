#include "games/local_database.h"

#include <sqlite3.h>

static_assert(SQLITE_DONE == 101);

#include "foundation/file_helpers.h"
#include "foundation/text_conversions.h"
#include "games/status_folder.h"
#include "games/utf8_text.h"

namespace games {

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

void SqliteStatement::BindInt(int index, int value) { sqlite3_bind_int(statement_, index, value); }

void SqliteStatement::BindText(int index, const std::string& utf8) {
  sqlite3_bind_text(statement_, index, utf8.data(), static_cast<int>(utf8.size()),
                    SQLITE_TRANSIENT);
}

void SqliteStatement::BindTextNoCopy(int index, const std::string& utf8) {
  sqlite3_bind_text(statement_, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_STATIC);
}

bool SqliteStatement::StepRow() {
  lastResult_ = sqlite3_step(statement_);
  return lastResult_ == SQLITE_ROW;
}

bool SqliteStatement::Run() {
  while (StepRow()) {
  }
  return Finished();
}

int SqliteStatement::ColumnInt(int column) { return sqlite3_column_int(statement_, column); }
void SqliteStatement::Reset() { sqlite3_reset(statement_); }
int SqliteStatement::ColumnCount() { return sqlite3_column_count(statement_); }

ILocalDatabase::ILocalDatabase(std::wstring folder, std::wstring fileName)
    : folder_(std::move(folder)), fileName_(std::move(fileName)) {
  while (!folder_.empty() && (folder_.back() == L'\\' || folder_.back() == L'/')) {
    folder_.pop_back();
  }
}

ILocalDatabase::~ILocalDatabase() { Close(); }

void ILocalDatabase::Close() {
  statements_.clear();
  if (handle_ != nullptr) sqlite3_close_v2(handle_);
  handle_ = nullptr;
}

std::wstring ILocalDatabase::FullPath() const { return folder_ + L"\\" + fileName_; }

sqlite3* ILocalDatabase::OpenFile(bool create) {
  if (create && !foundation::CreateDirectories(folder_)) return nullptr;
  const auto host = HostPathOf(FullPath());
  if (!host) return nullptr;
  sqlite3* handle = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(host->c_str(), &handle, flags, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(handle);
    return nullptr;
  }
  sqlite3_busy_timeout(handle, busyTimeoutMs_);
  // Room for a whole catalogue in one transaction without spilling pages mid-way.
  sqlite3_exec(handle, "PRAGMA cache_size = -32768;", nullptr, nullptr, nullptr);
  return handle;
}

sqlite3* ILocalDatabase::Open() {
  if (handle_ != nullptr) return handle_;
  if (foundation::FileExists(FullPath())) {
    handle_ = OpenFile(false);
    if (handle_ != nullptr && !EnsureTables()) Close();
    return handle_;
  }
  handle_ = Create();
  return handle_;
}

std::wstring ILocalDatabase::ColumnWide(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  if (text == nullptr || *text == '\0') return {};
  return Utf8ToWideText(
      std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))));
}

std::string ILocalDatabase::ColumnNarrow(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  if (text == nullptr) return {};
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

bool ILocalDatabase::Execute(const char* sql) {
  if (handle_ == nullptr) return false;
  return sqlite3_exec(handle_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool ILocalDatabase::Commit() { return Execute("commit;"); }

void ILocalDatabase::Rollback() {
  if (handle_ != nullptr && sqlite3_get_autocommit(handle_) == 0) Execute("rollback;");
}

SqliteStatement* ILocalDatabase::Prepare(const std::string& sql) {
  if (handle_ == nullptr) return nullptr;
  auto& slot = statements_[sql];
  if (!slot) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle_, sql.c_str(), static_cast<int>(sql.size()), &statement,
                           nullptr) != SQLITE_OK) {
      sqlite3_finalize(statement);
      statements_.erase(sql);
      return nullptr;
    }
    slot = std::make_unique<SqliteStatement>(statement);
  } else {
    sqlite3_reset(slot->get());
    sqlite3_clear_bindings(slot->get());
  }
  return slot.get();
}

}  // namespace games
