// userdata.dat: the user's download tasks (table DownloadList) and recent-games list
// (table Recent) on this machine.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "games/download_task_info.h"
#include "games/local_database.h"

namespace games {

namespace UserdataDatabase {

inline constexpr wchar_t kFileName[] = L"userdata.dat";

class UserdataDatabaseImpl : public ILocalDatabase {
 public:
  explicit UserdataDatabaseImpl(std::wstring folder);

  sqlite3* Create() override;

  // Adds one task per DownloadList row under its taskID; a status other than finished
  // reads as queued. False when the file cannot be used.
  bool LoadTasks(std::map<std::string, std::shared_ptr<DownloadTaskInfo>>& tasks);
  // Replaces the table's rows with the tasks in key order, in one transaction: on any
  // failure the rows stored before stay. False when nothing was written.
  bool SaveTasks(const std::map<std::string, std::shared_ptr<DownloadTaskInfo>>& tasks);
  // Appends the stored ids in list order.
  bool LoadRecent(std::vector<int>& ids);
  // Replaces the stored list, in one transaction.
  bool SaveRecent(const std::vector<int>& ids);

 protected:
  bool EnsureTables() override;
  std::vector<ExpectedTable> ExpectedTables() const override;
};

std::unique_ptr<UserdataDatabaseImpl> Make(const std::wstring& folder);

// Local time as "%Y-%m-%d %H:%M:%S", and back (the zone's daylight saving applies).
std::string FormatLocalTime(TaskTime time);
TaskTime ParseLocalTime(const std::string& text);

}  // namespace UserdataDatabase

}  // namespace games
