/*
 * Stores download tasks and the recent-games list in an SQLite file through the ILocalDatabase
 * base. Create makes the file with both tables. Each Load and Save takes the base's lock and opens
 * the file before running its statements. Each Save deletes every row and inserts the given ones
 * inside one transaction, rolling back on any failure. Start times are kept as local-time text,
 * written by FormatLocalTime and read back by ParseLocalTime.
 */
#include "games/userdata_database.h"

#include <sqlite3.h>

#include <cstdio>
#include <ctime>

#include "foundation/text_conversions.h"
#include "games/torrent_cache.h"
#include "games/utf8_text.h"

namespace games::UserdataDatabase {
namespace {

// Both statements run in one sqlite3_exec, and IF NOT EXISTS lets them run again on an existing
// file; DownloadList's 11 columns match ExpectedTables, the check in LoadTasks and the 11
// placeholders of the insert.
constexpr char kTables[] =
    "CREATE TABLE IF NOT EXISTS DownloadList (taskID nv, productID INT, productType INT, "
    "productName VARCHAR (2048), torrentFilePath VARCHAR (2048), downloadFolder VARCHAR "
    "(2048), completedTime VARCHAR (2048), setupExePath VARCHAR (2048), packSizeMB INT, "
    "taskStatus INT, startTime DATETIME); "
    "CREATE TABLE IF NOT EXISTS Recent (gameID INT); ";

std::string Utf8(const std::wstring& wide) {
  return WideToUtf8Text(wide);
}

}  // namespace

std::string FormatLocalTime(TaskTime time) {
  // The time is cast to the system clock's duration before to_time_t; the 19 characters the format
  // produces fit the 32-byte buffer.
  const std::time_t seconds = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(time));
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

TaskTime ParseLocalTime(const std::string& text) {
  std::tm local{};
  // All six fields must parse; any other text, the empty string included, gives a
  // default-constructed TaskTime.
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &local.tm_year, &local.tm_mon,
                  &local.tm_mday, &local.tm_hour, &local.tm_min, &local.tm_sec) != 6) {
    return TaskTime{};
  }
  // tm counts years from 1900 and months from 0, so the stored year and month are shifted down to
  // match.
  local.tm_year -= 1900;
  local.tm_mon -= 1;
  local.tm_isdst = -1;  // the zone decides whether daylight saving applies
  const std::time_t seconds = std::mktime(&local);
  // mktime returns -1 for a time it cannot represent, which also maps to a default-constructed
  // TaskTime.
  if (seconds == static_cast<std::time_t>(-1)) return TaskTime{};
  return std::chrono::time_point_cast<TaskTime::duration>(
      std::chrono::system_clock::from_time_t(seconds));
}

UserdataDatabaseImpl::UserdataDatabaseImpl(std::wstring folder)
    : ILocalDatabase(std::move(folder), kFileName) {}

std::unique_ptr<UserdataDatabaseImpl> Make(const std::wstring& folder) {
  return std::make_unique<UserdataDatabaseImpl>(folder);
}

sqlite3* UserdataDatabaseImpl::Create() {
  sqlite3* handle = OpenFile(true);
  if (handle == nullptr) return nullptr;
  // When the tables cannot be made, the handle is closed and null is returned, so a caller never
  // gets a handle without them.
  if (sqlite3_exec(handle, kTables, nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(handle);
    return nullptr;
  }
  return handle;
}

bool UserdataDatabaseImpl::EnsureTables() { return Execute(kTables); }

std::vector<ExpectedTable> UserdataDatabaseImpl::ExpectedTables() const {
  return {{"DownloadList", 11}, {"Recent", 1}};
}

bool UserdataDatabaseImpl::LoadTasks(
    std::map<std::string, std::shared_ptr<DownloadTaskInfo>>& tasks) {
  auto lock = Lock();
  if (Open() == nullptr) return false;
  SqliteStatement* select = Prepare("SELECT * FROM DownloadList; ");
  // Fewer than 11 columns means the table does not have the layout read below, so no row is read.
  if (select == nullptr || select->ColumnCount() < 11) return false;
  while (select->StepRow()) {
    sqlite3_stmt* row = select->get();
    auto task = std::make_shared<DownloadTaskInfo>();
    task->taskID = ColumnNarrow(row, 0);
    task->productID = sqlite3_column_int(row, 1);
    task->productType = sqlite3_column_int(row, 2);
    task->productName = ColumnWide(row, 3);
    task->torrentFilePath = ColumnWide(row, 4);
    task->downloadFolder = ColumnWide(row, 5);
    task->completedTime = ColumnWide(row, 6);
    task->setupExePath = ColumnWide(row, 7);
    task->packSizeMB = sqlite3_column_int(row, 8);
    // A package under 1 MiB: its size in bytes from the torrent, for the download centre.
    if (task->packSizeMB == 0) task->packBytes = TorrentTotalSize(task->torrentFilePath).value_or(0);
    // Running tasks come back queued; finished and paused ones stay as they were.
    const int status = sqlite3_column_int(row, 9);
    task->taskStatus = status == kTaskFinished || status == kTaskPaused ? status : kTaskQueued;
    task->startTime = ParseLocalTime(ColumnNarrow(row, 10));
    const std::string key = task->taskID;
    // try_emplace leaves an entry already under that key in place, so a row repeating a taskID, or
    // a task the caller already holds, is not replaced.
    tasks.try_emplace(key, std::move(task));
  }
  // The result comes from Finished after the loop; rows added before stepping stopped stay in
  // `tasks` either way.
  const bool complete = select->Finished();
  select->Reset();
  return complete;
}

bool UserdataDatabaseImpl::SaveTasks(
    const std::map<std::string, std::shared_ptr<DownloadTaskInfo>>& tasks) {
  auto lock = Lock();
  // Nothing is written when the file cannot be opened or the transaction cannot begin.
  if (Open() == nullptr || !Execute("begin;")) return false;
  // Every row is deleted first, so after a commit the table holds exactly the map's tasks, in key
  // order.
  bool written = Execute("DELETE FROM DownloadList; ");
  // The loop stops at the first failed prepare or insert; `written` is then false, so the
  // transaction is rolled back and the rows stored before remain.
  for (auto it = tasks.begin(); written && it != tasks.end(); ++it) {
    const DownloadTaskInfo& task = *it->second;
    SqliteStatement* insert =
        Prepare("INSERT INTO DownloadList VALUES(?,?,?,?,?,?,?,?,?,?,?);");
    if (insert == nullptr) {
      written = false;
      break;
    }
    insert->BindText(1, task.taskID);
    insert->BindInt(2, task.productID);
    insert->BindInt(3, task.productType);
    insert->BindText(4, Utf8(task.productName));
    insert->BindText(5, Utf8(task.torrentFilePath));
    insert->BindText(6, Utf8(task.downloadFolder));
    insert->BindText(7, Utf8(task.completedTime));
    insert->BindText(8, Utf8(task.setupExePath));
    insert->BindInt(9, task.packSizeMB);
    insert->BindInt(10, task.taskStatus);
    // The start time is stored as local-time text, which LoadTasks reads back through
    // ParseLocalTime.
    insert->BindText(11, FormatLocalTime(task.startTime));
    written = insert->Run();
  }
  if (written && Commit()) return true;
  Rollback();
  return false;
}

bool UserdataDatabaseImpl::LoadRecent(std::vector<int>& ids) {
  auto lock = Lock();
  if (Open() == nullptr) return false;
  SqliteStatement* select = Prepare("SELECT * FROM Recent; ");
  if (select == nullptr) return false;
  while (select->StepRow()) ids.push_back(select->ColumnInt(0));
  const bool complete = select->Finished();
  select->Reset();
  return complete;
}

bool UserdataDatabaseImpl::SaveRecent(const std::vector<int>& ids) {
  auto lock = Lock();
  if (Open() == nullptr || !Execute("begin;")) return false;
  bool written = Execute("DELETE FROM Recent; ");
  // As in SaveTasks, the first failed prepare or insert ends the loop and leads to the rollback
  // below.
  for (auto it = ids.begin(); written && it != ids.end(); ++it) {
    SqliteStatement* insert = Prepare("INSERT INTO Recent VALUES(?); ");
    written = insert != nullptr;
    if (written) {
      insert->BindInt(1, *it);
      written = insert->Run();
    }
  }
  if (written && Commit()) return true;
  Rollback();
  return false;
}

}  // namespace games::UserdataDatabase
