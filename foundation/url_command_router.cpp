/*
 * Register fills a name-to-handler map. Dispatch splits the URL with SplitUrl, drops one trailing
 * '/', and calls the matching handler on the calling thread.
 */
#include "foundation/url_command_router.h"

#include <glog/logging.h>

namespace foundation {

void UrlCommandRouter::Register(const std::string& name, Handler handler) {
  handlers_[name] = std::move(handler);
}

std::pair<std::string, std::string> UrlCommandRouter::SplitUrl(const std::string& url) const {
  const size_t at = url.find(prefix_);
  // With no prefix, both parts are empty, and Dispatch then returns false.
  if (at == std::string::npos) return {};
  const std::string rest = url.substr(at + prefix_.size());
  const size_t question = rest.find('?');
  if (question == std::string::npos) return {rest, ""};
  return {rest.substr(0, question), rest.substr(question + 1)};
}

bool UrlCommandRouter::Dispatch(const std::string& url) {
  auto [command, query] = SplitUrl(url);
  if (!command.empty() && command.back() == '/') command.pop_back();
  if (command.empty()) return false;
  const auto found = handlers_.find(command);
  // A name registered with an empty handler is found, but nothing runs and nothing is logged.
  if (found != handlers_.end() && found->second) {
    // A copy, so that a handler may replace itself.
    const Handler handler = found->second;
    handler(query);
  } else if (found == handlers_.end()) {
    // Only the first 40 characters are logged, so a long URL cannot flood the log.
    LOG(WARNING) << "URL command \"" << command.substr(0, 40) << "\" is unknown: nothing done";
  }
  return true;
}

}  // namespace foundation
