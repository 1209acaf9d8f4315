/*
 * Implements the shared SQLite base. Open opens and checks an existing file; a damaged one is
 * moved aside through SetAsideDamagedFile and a new one is made through the subclass's Create.
 * Prepare keeps one compiled statement per SQL text for reuse, and Close finalises them all before
 * closing the handle. SqliteStatement wraps one such statement and records the result of its last
 * step. The protected helpers take no lock, so the caller must already hold Lock().
 */
#include "games/local_database.h"

#include <glog/logging.h>
#include <sqlite3.h>

#include <filesystem>

// Ties the header's kDone constant, which the header keeps without including sqlite3.h, to
// SQLite's own value.
static_assert(SQLITE_DONE == 101);

#include "foundation/file_helpers.h"
#include "foundation/text_conversions.h"
#include "games/status_folder.h"
#include "games/utf8_text.h"
#include "platform/win/damaged_file.h"

namespace games {

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

void SqliteStatement::BindInt(int index, int value) { sqlite3_bind_int(statement_, index, value); }

void SqliteStatement::BindText(int index, const std::string& utf8) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the string may change or be destroyed right
  // after the call.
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
  // Rows are stepped over and discarded; the loop ends at SQLITE_DONE or at the first error.
  while (StepRow()) {
  }
  if (!Finished()) {
    sqlite3* database = sqlite3_db_handle(statement_);
    const char* file = sqlite3_db_filename(database, "main");
    LOG(ERROR) << "database " << (file != nullptr ? file : "") << ": a statement failed: "
               << sqlite3_errmsg(database);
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
  // Statements are finalised before the connection closes, since each one belongs to it.
  statements_.clear();
  if (handle_ != nullptr) sqlite3_close_v2(handle_);
  handle_ = nullptr;
}

std::wstring ILocalDatabase::FullPath() const { return folder_ + L"\\" + fileName_; }

bool ILocalDatabase::IsOpen() const {
  auto lock = Lock();
  return handle_ != nullptr;
}

std::wstring ILocalDatabase::SetAsidePath() const {
  auto lock = Lock();
  return setAsidePath_;
}

void ILocalDatabase::SetBusyTimeout(int milliseconds) {
  auto lock = Lock();
  busyTimeoutMs_ = milliseconds;
}

sqlite3* ILocalDatabase::OpenFile(bool create) {
  if (create && !foundation::CreateDirectories(folder_)) return nullptr;
  const auto host = HostPathOf(FullPath());
  if (!host) return nullptr;
  sqlite3* handle = nullptr;
  // No SQLite mutex: Lock() serialises every use of the connection.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  // SQLite may hand back a handle even when opening fails, so it is closed here; closing null does
  // nothing.
  if (sqlite3_open_v2(host->c_str(), &handle, flags, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(handle);
    return nullptr;
  }
  // The time-out is read when the file is opened, so SetBusyTimeout affects only handles opened
  // after it.
  sqlite3_busy_timeout(handle, busyTimeoutMs_);
  // Room for a whole catalogue in one transaction without spilling pages mid-way.
  sqlite3_exec(handle, "PRAGMA cache_size = -32768;", nullptr, nullptr, nullptr);
  return handle;
}

sqlite3* ILocalDatabase::Open() {
  auto lock = Lock();
  if (handle_ != nullptr) return handle_;
  if (foundation::FileExists(FullPath())) {
    handle_ = OpenFile(false);
    bool busy = false;
    // A file that cannot be opened gets that as its problem and is set aside like a damaged one.
    const std::string problem = handle_ == nullptr ? "it cannot be opened" : CheckProblem(busy);
    if (busy) {
      // Another connection holds it: it cannot be judged now; the next call tries again.
      LOG(WARNING) << "database " << WideToUtf8Text(FullPath()) << " is busy: " << problem;
      Close();
      return nullptr;
    }
    if (problem.empty()) {
      // If the missing tables cannot be made, the handle is closed and null returned, and the file
      // is not set aside.
      if (!EnsureTables()) Close();
      return handle_;
    }
    // The file is closed before it is moved.
    Close();
    if (!SetAside(problem)) return nullptr;
  }
  handle_ = Create();
  if (handle_ == nullptr) LOG(ERROR) << "database " << WideToUtf8Text(FullPath()) << " cannot be created";
  return handle_;
}

std::string ILocalDatabase::CheckProblem(bool& busy) {
  sqlite3_stmt* check = nullptr;
  std::string problem;
  int result = sqlite3_prepare_v2(handle_, "PRAGMA quick_check;", -1, &check, nullptr);
  // A busy or locked result can come from preparing or from stepping. Either way the check is
  // abandoned and Open tries again on its next call.
  if (result == SQLITE_OK) result = sqlite3_step(check);
  busy = result == SQLITE_BUSY || result == SQLITE_LOCKED;
  if (result != SQLITE_ROW) {
    problem = sqlite3_errmsg(handle_);
  } else {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    // A healthy file gives one row reading "ok". Anything else becomes the problem, prefixed with
    // "quick check: ".
    if (text == nullptr || std::string(text) != "ok") problem = "quick check: " + std::string(text ? text : "");
  }
  sqlite3_finalize(check);
  for (const ExpectedTable& table : ExpectedTables()) {
    if (!problem.empty()) break;
    sqlite3_stmt* columns = nullptr;
    const std::string sql = std::string("SELECT count(*) FROM pragma_table_info('") + table.name + "');";
    int count = -1;
    if (sqlite3_prepare_v2(handle_, sql.c_str(), -1, &columns, nullptr) == SQLITE_OK &&
        sqlite3_step(columns) == SQLITE_ROW) {
      count = sqlite3_column_int(columns, 0);
    }
    sqlite3_finalize(columns);
    // A missing table is made again by EnsureTables.
    if (count > 0 && count != table.columns) {
      problem = std::string("table ") + table.name + " has " + std::to_string(count) + " columns, not " +
                std::to_string(table.columns);
    }
  }
  return problem;
}

bool ILocalDatabase::SetAside(const std::string& problem) {
  const auto host = HostPathOf(FullPath());
  if (!host) {
    LOG(ERROR) << "database " << WideToUtf8Text(FullPath()) << " failed its check (" << problem
               << ") and cannot be moved aside: it has no path on this system";
    return false;
  }
  const auto aside = win::SetAsideDamagedFile({.path = *host,
                                               .what = "database",
                                               .reason = problem,
                                               .consequence = "a new one is made",
                                               .companions = {"-journal", "-wal", "-shm"}});
  if (!aside) return false;
  // The part of the aside path beyond the host path is appended to the Windows path. If the aside
  // file is the host path plus ".1", SetAsidePath returns FullPath() plus ".1".
  setAsidePath_ = FullPath() + Utf8ToWideText(aside->string().substr(host->string().size()));
  return true;
}

std::wstring ILocalDatabase::ColumnWide(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  // A NULL column and an empty text both give empty text.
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
  if (sqlite3_exec(handle_, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  LOG(ERROR) << "database " << WideToUtf8Text(FullPath()) << ": \"" << std::string(sql).substr(0, 40)
             << "\" failed: " << sqlite3_errmsg(handle_);
  return false;
}

bool ILocalDatabase::Commit() { return Execute("commit;"); }

void ILocalDatabase::Rollback() {
  // Without an open transaction the rollback is skipped, so no failure is logged.
  if (handle_ != nullptr && sqlite3_get_autocommit(handle_) == 0) Execute("rollback;");
}

SqliteStatement* ILocalDatabase::Prepare(const std::string& sql) {
  if (handle_ == nullptr) return nullptr;
  // operator[] inserts an empty slot for a new text. The slot is erased again on failure, so a
  // later call prepares the text anew.
  auto& slot = statements_[sql];
  if (!slot) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle_, sql.c_str(), static_cast<int>(sql.size()), &statement,
                           nullptr) != SQLITE_OK) {
      LOG(ERROR) << "database " << WideToUtf8Text(FullPath()) << ": \"" << sql.substr(0, 40)
                 << "\" cannot be prepared: " << sqlite3_errmsg(handle_);
      sqlite3_finalize(statement);
      statements_.erase(sql);
      return nullptr;
    }
    slot = std::make_unique<SqliteStatement>(statement);
  } else {
    // A reused statement is reset and its bindings cleared, so callers always get it fresh.
    sqlite3_reset(slot->get());
    sqlite3_clear_bindings(slot->get());
  }
  return slot.get();
}

}  // namespace games
