/*
 * Builds each usage report as a JSON object and posts it to the statistics service URL as the form
 * body "action=<name>&JsonData=<json>", returning what ClientRequest gives back. The download log
 * goes as text fields that copy 32-bit printf arithmetic: some byte counts are cut to their low 32
 * bits and printed as unsigned, and speeds are floored to KiB. The reports that need credentials
 * start from a userid/password object and add their own members. The install-success report is the
 * exception: it formats its JSON by hand and passes "resultCode", "result" and 1 to
 * ClientRequest::Request.
 */
#include "webservices/statistics_requests.h"

#include <json/value.h>

#include <charconv>

#include "foundation/hardware_ids.h"
#include "foundation/json_writer.h"
#include "foundation/safe_sprintf.h"
#include "foundation/text_conversions.h"
#include "webservices/body_text.h"
#include "webservices/client_request.h"
#include "webservices/service_settings.h"
#include "webservices/service_urls.h"
#include "webservices/tab_usage_stats.h"

namespace webservices {
namespace {

// The JSON text goes into the body exactly as WriteJson writes it, and the default handlers decide
// the returned code.
int SendAction(const char* action, const Json::Value& data) {
  const std::string body =
      std::string("action=") + action + "&JsonData=" + foundation::WriteJson(data);
  return ClientRequest::RequestWithResultCode(ServiceUrl(kStatisticsServiceUrl), body,
                                              ClientRequest::DefaultSuccess,
                                              ClientRequest::DefaultError,
                                              ClientRequest::DefaultFailure);
}

// The "%u" text of a signed 32-bit value.
std::string UnsignedText(std::int32_t value) {
  // Reads the same bits as unsigned, so -1 gives "4294967295", as printf's %u would.
  return std::to_string(static_cast<std::uint32_t>(value));
}

// Whole KiB per second: the low 32 bits of bytes / 1024, as a signed number, over seconds.
std::string AverageKiBText(std::uint64_t bytes, int seconds) {
  // Fewer than one second would divide by zero or give a negative rate, so the field is just "0".
  if (seconds < 1) return "0";
  // Example: 3000 bytes over 2 seconds gives 2 KiB / 2 = "1". A KiB count of 2^31 or more turns
  // negative here, and the negative quotient is then printed as a large unsigned number.
  const auto kib = static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes / 1024));
  return UnsignedText(kib / seconds);
}

// printf's "%f": fixed notation, six decimals.
std::string FixedSixText(float value) {
  // Fixed notation of a float needs at most about 47 characters, so 400 is always enough and
  // to_chars cannot run out of room. Example: 12.5f gives "12.500000".
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                    std::chars_format::fixed, 6);
  return std::string(buffer, result.ptr);
}

Json::Value DownloadLogObject(const std::string& game_id, const DownloadLogFields& log) {
  // The low 32 bits of the total minus the peers' bytes, wrapped modulo 2^32 and read as signed.
  // Example: 10000 total with 3000 from peers gives 7000, and 7000 / 1024 gives "6". When the
  // peers' bytes are more than those low bits, the value is negative and prints as a huge %u
  // number.
  const auto from_server = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(log.downloadedBytes) - log.peerBytes);
  Json::Value data(Json::objectValue);
  data["mcode"] = foundation::GetMachineCode();
  data["gid"] = game_id;
  // Unlike downFormServer, this field keeps the full 64-bit count before the division.
  data["downKB"] = std::to_string(log.downloadedBytes / 1024);
  data["downFormServer"] = UnsignedText(from_server / 1024);
  data["lowSpeedTime"] = std::to_string(log.lowSpeedTime);
  data["avgDown"] = AverageKiBText(log.downloadedBytes, log.downloadSeconds);
  data["avgUp"] = AverageKiBText(log.uploadedBytes, log.downloadSeconds);
  // maxSpeed is floored from bytes per second to KiB per second; limitSpeed is sent unchanged.
  data["maxSpeed"] = std::to_string(log.maxSpeed / 1024);
  data["limitSpeed"] = std::to_string(log.limitSpeed);
  data["percent"] = FixedSixText(log.percent);
  return data;
}

Json::Value Credentials(const std::string& user_id, const std::string& password) {
  Json::Value data(Json::objectValue);
  data["userid"] = user_id;
  data["password"] = password;
  return data;
}

}  // namespace

bool ShouldSendDownloadLog(const DownloadLogFields& log) {
  // Example: 100.0 percent with 512 bytes is not sent. Exactly 99.9f is not above 99.9f, so that
  // log is sent.
  return !(log.percent > 99.9f && log.downloadedBytes < 1024);
}

int ReportDownloadLog(const std::string& game_id, const DownloadLogFields& log) {
  // Skipped logs return 0 without any request.
  if (!ShouldSendDownloadLog(log)) return 0;
  return SendAction("downlog", DownloadLogObject(game_id, log));
}

int ReportRunDuration(const std::string& user_id, const std::string& password,
                      const TabUsageStats& usage) {
  Json::Value data = Credentials(user_id, password);
  data["startup"] = usage.startTime();
  data["quit"] = usage.quitTime();
  // The array exists even when empty. tabs() is a fixed array, so there are always kTabCount
  // entries.
  Json::Value& hits = data["tab_hits"] = Json::Value(Json::arrayValue);
  for (const TabUsage& tab : usage.tabs()) {
    Json::Value entry(Json::objectValue);
    entry["tab_name"] = tab.name;
    // Only visits of two minutes or more were counted into hits and minutes (see
    // TabUsageStats::SwitchTab).
    entry["hits"] = tab.hits;
    entry["browsing_time"] = tab.minutes;
    hits.append(entry);
  }
  return SendAction("client_run_duration", data);
}

int ReportInstalledGames(const std::string& user_id, const std::string& password,
                         const std::set<int>& game_ids) {
  Json::Value data = Credentials(user_id, password);
  // operator[] creates a null member. append turns it into an array at the first id, so an empty
  // set leaves "ids" null.
  Json::Value& ids = data["ids"];  // null without a game
  for (const int id : game_ids) ids.append(id);
  return SendAction("installed", data);
}

int ReportHardwareConfig(const std::string& user_id, const std::string& password,
                         const foundation::SystemInfo& info) {
  Json::Value data = Credentials(user_id, password);
  data["cpu"] = info.cpuName;
  // The controllers' and the system's names are UTF-8; the writer takes ANSI text.
  data["gpu1"] = foundation::Utf8ToAnsi(info.video1.description);
  data["gpu2"] = foundation::Utf8ToAnsi(info.video2.description);
  data["directx"] = info.directXVersion;
  data["os"] = foundation::Utf8ToAnsi(info.osName);
  // Shifting by 30 floors bytes to whole GiB, so 1.5 GiB of adapter RAM is sent as 1.
  data["gpu1_memory"] = Json::UInt64(info.video1.adapterRam >> 30);
  data["gpu2_memory"] = Json::UInt64(info.video2.adapterRam >> 30);
  data["memory"] = Json::UInt64(info.memoryBytes >> 30);
  return SendAction("hardware_config", data);
}

int ReportInstallSuccess(const std::string& user_id, int game_id) {
  // The user id goes in through JsonText with no quotes in the format, and the game id goes in as
  // a bare number.
  const std::string body = foundation::SafeSprintf(
      "action=installsuccess&JsonData={\"userid\":%s,\"gameId\":%d}", JsonText(user_id),
      game_id);
  return ClientRequest::Request(ServiceUrl(kStatisticsServiceUrl).c_str(), body.c_str(),
                                "resultCode", "result", 1, ClientRequest::DefaultSuccess,
                                ClientRequest::DefaultError, ClientRequest::DefaultFailure);
}

}  // namespace webservices
