// One download of a page: the file is written into the user's documents folder under the
// suggested name, with " (n)" added before the extension while that name is taken.
#pragma once

#include <memory>
#include <mutex>
#include <string>

namespace browser {

class DownloadListener;

// The first free path for `suggested_name` in `folder` (host paths): "name.ext",
// "name (1).ext", "name (2).ext", ... Only the file-name part of the suggestion is used;
// an empty one becomes "download".
std::string FreeDownloadPath(const std::string& folder, const std::string& suggested_name);

class ClientDownloadHandler {
 public:
  ClientDownloadHandler(std::shared_ptr<DownloadListener> listener, std::string suggested_name);
  ~ClientDownloadHandler();

  // The path the download is written to; empty without a documents folder (the download is
  // then refused).
  std::string OpenFile();
  void Complete();
  void Failed();
  std::string FileName();

 private:
  std::weak_ptr<DownloadListener> listener_;
  std::mutex lock_;
  std::string file_name_;
  bool open_ = false;
};

std::unique_ptr<ClientDownloadHandler> CreateDownloadHandler(std::shared_ptr<DownloadListener> listener,
                                                             const std::string& suggested_name);

}  // namespace browser
