// Maps the commands of our URL scheme ("tesselclient://<command>[/][?<query>]") to handlers.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>

namespace foundation {

class UrlCommandRouter {
 public:
  using Handler = std::function<void(const std::string& query)>;

  // Stores the handler under the command name, replacing an earlier one.
  void Register(const std::string& name, Handler handler);

  // Finds the prefix anywhere in the URL (first occurrence); the command is the text after it
  // up to the first "?", the query the text after that "?". Both empty without the prefix.
  std::pair<std::string, std::string> SplitUrl(const std::string& url) const;

  // Runs the command's handler (if one is registered) with the query on this thread. False
  // for a URL without the prefix or with an empty command (one trailing "/" is dropped);
  // true otherwise, whether or not a handler was found.
  bool Dispatch(const std::string& url);

  const std::string& prefix() const { return prefix_; }

 private:
  std::string prefix_ = "tesselclient://";
  std::map<std::string, Handler> handlers_;
};

}  // namespace foundation
