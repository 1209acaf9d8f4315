// The records of the user-centre messages: customer-service messages and the community
// news shown in the main window.
#pragma once

#include <string>
#include <vector>

namespace webservices {

struct ServiceMessage {
  int bmId = 0;
  std::wstring pform;
  std::wstring dateTime;
  std::wstring title;
  std::wstring content;
  std::wstring question;
  bool isDelete = false;
  bool isRead = false;
};

struct CommunityMessage {
  std::wstring text;
  std::string url;
};

// The process-wide community news, refilled by GetCommunityMessages. Used from the main
// window's thread only.
std::vector<CommunityMessage>& CommunityMessageList();

}  // namespace webservices
