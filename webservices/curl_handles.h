// Owners of libcurl's handles.
#pragma once

#include <curl/curl.h>

#include <memory>

namespace webservices {

// Lets EasyHandle run curl_easy_cleanup when it goes out of scope.
struct EasyHandleDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyHandleDeleter>;

// Frees a whole header list held in a unique_ptr.
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace webservices
