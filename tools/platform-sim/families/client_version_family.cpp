/*
 * Answers JsonData code 10010 on the data service with resultCode 1, the configured version and
 * the installer URL. SetNewestClient may change both while requests are served, because each reply
 * copies them under the mutex.
 */
#include "tools/platform-sim/families/client_version_family.h"

#include "tools/platform-sim/families/request_body.h"
#include "webservices/service_settings.h"

namespace platform_sim {

void ClientVersionFamily::Register(RouteTable& routes) {
  routes.AddClaimedForSetting(
      webservices::kDataServiceUrl, "POST",
      [](const RecordedRequest& request) { return JsonDataCode(request) == "10010"; },
      [this](const RecordedRequest&) {
        Json::Value root;
        root["resultCode"] = 1;
        {
          // Both fields are copied under one lock, so a reply never pairs a new version with an
          // old URL.
          std::lock_guard lock(mutex_);
          root["result"]["NC_NewClient"] = version_;
          root["result"]["NC_HttpDownLoadUrl"] = download_url_;
        }
        Reply reply;
        reply.body = WriteReplyJson(root);
        reply.content_type = "application/json; charset=utf-8";
        return reply;
      });
}

void ClientVersionFamily::SetNewestClient(std::string version, std::string download_url) {
  std::lock_guard lock(mutex_);
  version_ = std::move(version);
  download_url_ = std::move(download_url);
}

}  // namespace platform_sim
