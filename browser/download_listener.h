// Told when a file the engine downloaded is complete or failed.
#pragma once

#include <string>

namespace browser {

class DownloadListener {
 public:
  virtual ~DownloadListener() = default;
  virtual void OnDownloadComplete(const std::string& file_name) = 0;
  virtual void OnDownloadError(const std::string& file_name) = 0;
};

}  // namespace browser
