/*
 * Simulates the cloud-save documents service with an in-memory list of backups. Upload checks a
 * multipart form and its MD5, then stores the file through AddBackup, which tests can also call
 * directly. List filters the stored backups by user and game, and File serves a backup's bytes by
 * the path of its URL. Started must run before any backup is added, because each URL is built from
 * the documents listener's base URL when the backup is stored. All backup state sits behind one
 * mutex; List and Upload lock only through Backups and AddBackup.
 */
#include "tools/platform-sim/families/cloud_save_family.h"

#include <json/value.h>

#include <ctime>

#include "foundation/md5.h"
#include "tools/platform-sim/multipart_form.h"
#include "tools/platform-sim/simulator.h"
#include "tools/platform-sim/wire_format.h"
#include "webservices/reply_reader.h"
#include "webservices/service_settings.h"

namespace platform_sim {
namespace {

constexpr const char* kService = "documents";

Reply DocumentsJsonReply(const Json::Value& value) {
  Reply reply;
  reply.body = ToJsonLine(value);
  reply.content_type = "application/json; charset=utf-8";
  return reply;
}

// The reply status is left at Reply's default. The failure shows only as Code "0" (as text, not a
// number) plus the message.
Reply Refusal(const std::string& message) {
  Json::Value value(Json::objectValue);
  value["Code"] = "0";
  value["Msg"] = message;
  return DocumentsJsonReply(value);
}

// Gives local time in "%Y-%m-%d %H:%M:%S" form, used as a backup's AddTimes.
std::string NowText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

std::string Md5Hex(const std::string& bytes) {
  foundation::MD5 digest;
  digest.Update(bytes.data(), bytes.size());
  return digest.HexDigest();
}

void CloudSaveFamily::Register(RouteTable& routes) {
  routes.AddForSetting(webservices::kDocumentListUrl, "POST",
                       [this](const RecordedRequest& request) { return List(request.body); });
  routes.AddForSetting(webservices::kDocumentUploadUrl, "POST",
                       [this](const RecordedRequest& request) {
                         return Upload(request.HeaderValue("Content-Type"), request.body);
                       });
  routes.AddPrefix(kService, "GET", kFilesPath,
                   [this](const RecordedRequest& request) { return File(std::string(request.Path())); });
}

void CloudSaveFamily::Started(const Simulator& simulator) {
  std::lock_guard lock(mutex_);
  base_url_ = simulator.BaseUrl(kService);
}

std::string CloudSaveFamily::base_url() const {
  std::lock_guard lock(mutex_);
  return base_url_;
}

// Numbers each URL by the backup's 1-based position, so URLs stay distinct even when file names
// are equal. For example, the third backup named save.zip gets <base>/files/3/save.zip.
std::string CloudSaveFamily::AddBackup(const std::string& user, const std::string& game,
                                       const std::string& file_name, const std::string& bytes,
                                       const std::string& md5) {
  std::lock_guard lock(mutex_);
  Backup backup{user, game, file_name, md5, NowText(), {}, bytes};
  backup.url = base_url_ + kFilesPath + std::to_string(backups_.size() + 1) + "/" + file_name;
  backups_.push_back(backup);
  return backup.url;
}

std::vector<CloudSaveFamily::Backup> CloudSaveFamily::Backups(const std::string& user,
                                                              const std::string& game) const {
  std::lock_guard lock(mutex_);
  std::vector<Backup> found;
  for (const Backup& backup : backups_)
    if (backup.user == user && backup.game == game) found.push_back(backup);
  return found;
}

// The body must be "data=" followed by a JSON object whose "u" and "g" members select the backups;
// anything else is refused as a bad request. Matching backups are listed oldest first.
Reply CloudSaveFamily::List(const std::string& body) const {
  static constexpr std::string_view kPrefix = "data=";
  Json::Value request;
  if (body.rfind(kPrefix, 0) != 0 ||
      !webservices::ParseReply(std::string_view(body).substr(kPrefix.size()), request) ||
      !request.isObject())
    return Refusal("bad request");
  Json::Value data(Json::arrayValue);
  for (const Backup& backup :
       Backups(webservices::ReadText(request, "u"), webservices::ReadText(request, "g"))) {
    Json::Value entry(Json::objectValue);
    entry["UpFileAddress"] = backup.url;
    entry["AddTimes"] = backup.time;
    entry["FileMd5"] = backup.md5;
    data.append(entry);
  }
  Json::Value reply(Json::objectValue);
  reply["Code"] = "1";
  reply["Data"] = data;
  return DocumentsJsonReply(reply);
}

// If several parts are named file and carry a file name, the last one is used. The fileMd5 text
// must equal Md5Hex of the bytes exactly, so it has to be lower-case hex.
Reply CloudSaveFamily::Upload(const std::string& content_type, const std::string& body) {
  const auto parts = ParseMultipartForm(content_type, body);
  if (!parts) return Refusal("not a multipart form");
  const FormPart* file = nullptr;
  for (const FormPart& part : *parts)
    if (part.name == "file" && part.file_name) file = &part;
  const auto user = FormValue(*parts, "Userid");
  const auto game = FormValue(*parts, "Gameid");
  const auto md5 = FormValue(*parts, "fileMd5");
  const auto file_name = FormValue(*parts, "filename");
  if (file == nullptr || !user || !game || !md5 || !file_name) return Refusal("missing fields");
  if (Md5Hex(file->data) != *md5) return Refusal("md5 mismatch");
  AddBackup(*user, *game, *file_name, file->data, *md5);
  Json::Value reply(Json::objectValue);
  reply["Code"] = "1";
  reply["Msg"] = "ok";
  return DocumentsJsonReply(reply);
}

// A backup matches when its URL is exactly base_url_ followed by the request path, checked as
// suffix, prefix and total length. The first match is served; no match gives a 404 with an empty
// body.
Reply CloudSaveFamily::File(const std::string& path) const {
  std::lock_guard lock(mutex_);
  for (const Backup& backup : backups_) {
    if (backup.url.size() >= path.size() &&
        backup.url.compare(backup.url.size() - path.size(), path.size(), path) == 0 &&
        backup.url.compare(0, base_url_.size(), base_url_) == 0 &&
        backup.url.size() == base_url_.size() + path.size()) {
      Reply reply;
      reply.body = backup.bytes;
      reply.content_type = "application/zip";
      return reply;
    }
  }
  Reply missing;
  missing.status = 404;
  return missing;
}

}  // namespace platform_sim
