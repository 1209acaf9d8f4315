// Cloud saves: the backup list (DocumentListUrl), the multipart upload (DocumentUploadUrl)
// and the stored files, served with their Content-Length under /files/ on the documents
// listener. Each upload is stored under its user and game; the list gives them oldest
// first.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "tools/platform-sim/families/service_family.h"

namespace platform_sim {

class CloudSaveFamily : public ServiceFamily {
 public:
  static constexpr const char* kFilesPath = "/files/";

  struct Backup {
    std::string user;
    std::string game;
    std::string file_name;
    std::string md5;   // as the client sent it (fileMd5)
    std::string time;  // AddTimes
    std::string url;   // UpFileAddress
    std::string bytes;
  };

  void Register(RouteTable& routes) override;
  void Started(const Simulator& simulator) override;

  // Stores a backup as an upload would, with the given md5 text; returns its URL.
  std::string AddBackup(const std::string& user, const std::string& game,
                        const std::string& file_name, const std::string& bytes,
                        const std::string& md5);
  std::vector<Backup> Backups(const std::string& user, const std::string& game) const;
  // "http://127.0.0.1:<port>" of the documents listener.
  std::string base_url() const;

 private:
  Reply List(const std::string& body) const;
  Reply Upload(const std::string& content_type, const std::string& body);
  Reply File(const std::string& path) const;

  mutable std::mutex mutex_;
  std::string base_url_;
  std::vector<Backup> backups_;
};

// The lower-case hex MD5 of bytes.
std::string Md5Hex(const std::string& bytes);

}  // namespace platform_sim
