// Data code 10010 on DataServiceUrl: the newest client version and where its installer is.
#pragma once

#include <mutex>
#include <string>

#include "tools/platform-sim/families/service_family.h"

namespace platform_sim {

class ClientVersionFamily : public ServiceFamily {
 public:
  void Register(RouteTable& routes) override;

  // The version offered (as the service writes it, dots and all) and the installer's URL.
  // By default "1.0.0.0", which is never newer than this build.
  void SetNewestClient(std::string version, std::string download_url);

 private:
  std::mutex mutex_;
  std::string version_ = "1.0.0.0";
  std::string download_url_ = "http://127.0.0.1/ParvoloSetup.exe";
};

}  // namespace platform_sim
