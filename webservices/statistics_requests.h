// Usage statistics sent to the platform's statistics service: the download log of a
// BitTorrent task, the client's run time with the tab usage, the installed games, the
// hardware and finished installations. The outcome is never acted upon.
//
// user_id is the record's URL-encoded user id, password its password digest.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "foundation/system_info.h"

namespace webservices {

class TabUsageStats;

// What the download log reports of one BitTorrent task's run.
struct DownloadLogFields {
  int limitSpeed = 0;
  std::uint32_t maxSpeed = 0;        // bytes per second
  int lowSpeedTime = 0;              // one-second samples below 102400 bytes per second
  int downloadSeconds = 0;           // one-second samples while downloading
  float percent = 0.0f;
  std::uint64_t uploadedBytes = 0;
  std::uint32_t peerBytes = 0;
  std::uint64_t downloadedBytes = 0;
};

// False for a task that was already complete: above 99.9 percent (compared in float) with
// less than 1024 bytes downloaded in this run.
bool ShouldSendDownloadLog(const DownloadLogFields& log);

// Sends the download log of a task of the game (decimal id text). Returns the request
// result, or 0 when nothing is sent.
int ReportDownloadLog(const std::string& game_id, const DownloadLogFields& log);

// The client's start and quit times and the tab usage.
int ReportRunDuration(const std::string& user_id, const std::string& password,
                      const TabUsageStats& usage);

// The installed games' ids, ascending ("ids" null when there is none).
int ReportInstalledGames(const std::string& user_id, const std::string& password,
                         const std::set<int>& game_ids);

int ReportHardwareConfig(const std::string& user_id, const std::string& password,
                         const foundation::SystemInfo& info);

int ReportInstallSuccess(const std::string& user_id, int game_id);

}  // namespace webservices
