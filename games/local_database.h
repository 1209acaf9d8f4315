// The base of the client's two SQLite files in the user data folder: the handle is opened
// (or the file created) on first use and kept open until the object is destroyed.
//
// The connection is opened without SQLite's own mutex (which it would take on every call,
// each column read included): every public operation of this class and its subclasses holds
// Lock() for its whole run instead, so that one thread at a time uses the handle and the
// prepared statements.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace games {

// A prepared statement, reset and unbound on every Prepare of the owning database.
class SqliteStatement {
 public:
  explicit SqliteStatement(sqlite3_stmt* statement) : statement_(statement) {}
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  void BindInt(int index, int value);
  void BindText(int index, const std::string& utf8);
  // Binds without a copy: the text must stay unchanged until the statement is reset.
  void BindTextNoCopy(int index, const std::string& utf8);
  // One step: true while a row is there.
  bool StepRow();
  // True when the last step reached the end of the rows (not an error).
  bool Finished() const { return lastResult_ == kDone; }
  // Steps to the end; true on SQLITE_DONE.
  bool Run();
  int ColumnInt(int column);
  // Ends a read early (releases its lock).
  void Reset();
  int ColumnCount();
  sqlite3_stmt* get() const { return statement_; }

 private:
  static constexpr int kDone = 101;  // SQLITE_DONE
  sqlite3_stmt* statement_;
  int lastResult_ = 0;
};

// A table a database file must hold, with its number of columns.
struct ExpectedTable {
  const char* name;
  int columns;
};

class ILocalDatabase {
 public:
  ILocalDatabase(std::wstring folder, std::wstring fileName);
  // Closes the handle when open.
  virtual ~ILocalDatabase();
  ILocalDatabase(const ILocalDatabase&) = delete;
  ILocalDatabase& operator=(const ILocalDatabase&) = delete;

  // Creates the folder and the file with its tables; the open handle, null on failure.
  virtual sqlite3* Create() = 0;

  // folder + "\" + file name.
  std::wstring FullPath() const;
  // The open handle: an existing file is opened and checked, and its missing tables made
  // again; a missing file is created. A file that fails its check (cannot be opened, fails
  // SQLite's quick check, or holds a table of another shape) is moved aside under a new name
  // beside it, kept, and a new file is created in its place; both are logged. Null when no
  // usable file can be had, or another connection holds the file (the next call tries again).
  // The handle may be used only while Lock() is held.
  sqlite3* Open();
  bool IsOpen() const;
  // The Windows path the failed file was moved to by Open; empty when none was.
  std::wstring SetAsidePath() const;

  // How long a statement waits for another connection's lock before it fails.
  void SetBusyTimeout(int milliseconds);

  // The connection's lock (recursive: an operation may call another).
  std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock(mutex_); }

  // The wide text of a column: empty for an empty column, else its UTF-8 converted.
  static std::wstring ColumnWide(sqlite3_stmt* statement, int column);
  // The UTF-8 bytes of a column unchanged.
  static std::string ColumnNarrow(sqlite3_stmt* statement, int column);

 protected:
  // Executes statements without parameters; false on any error.
  bool Execute(const char* sql);
  // Executes "commit;".
  bool Commit();
  // Executes "rollback;" when a transaction is open.
  void Rollback();
  // The statement for this text, prepared once and reused (reset, bindings cleared); null
  // when it cannot be prepared.
  SqliteStatement* Prepare(const std::string& sql);
  // Opens the file at the host path (creating it when asked) with the busy time-out set.
  sqlite3* OpenFile(bool create);
  // Makes the tables the file lacks; false when the file is not usable.
  virtual bool EnsureTables() = 0;
  // The tables an existing file must hold to be used.
  virtual std::vector<ExpectedTable> ExpectedTables() const { return {}; }
  sqlite3* handle() const { return handle_; }

 private:
  void Close();
  // Why the open file cannot be used; empty when it passes the check. `busy`: another
  // connection's lock kept the check from running.
  std::string CheckProblem(bool& busy);
  // Moves the file (and its journal) aside; false when it stays where it is.
  bool SetAside(const std::string& problem);

  mutable std::recursive_mutex mutex_;
  std::wstring folder_;
  std::wstring fileName_;
  sqlite3* handle_ = nullptr;
  int busyTimeoutMs_ = 2000;
  std::map<std::string, std::unique_ptr<SqliteStatement>> statements_;
  std::wstring setAsidePath_;
};

}  // namespace games
