// The record of the signed-in user: filled by the login requests, kept by the client core and
// copied whole into the windows that show it.
#pragma once

#include <string>
#include <vector>

#include "webservices/client_request.h"

namespace webservices {

struct ClientRequest::UserBasicDataResponse {
  int status = 0;             // 1 after a successful login; the reply code after a rejected one
  std::string loginName;      // the account text as typed at the last successful login
  std::string userId;         // "Userid"
  std::string userIdEncoded;  // UrlEncode of userId: the id that every request sends
  std::string password;       // the password digest of the successful login
  std::string email;          // "Useremail"
  std::string cellphone;      // "Usercellphone"
  std::string idCard;         // "Useridcard"
  int sex = 0;                // 2 when "Usersex" is exactly "1", else 1
  std::string birthday;       // "Userbirthday"
  std::string nickname;       // "Usernickname" as ANSI text
  std::string headUrl;        // "Userhead"
  std::string address;        // "Useraddress"
  std::string abstract;       // "Userabstract"
  std::wstring headImage;     // image attribute of the downloaded picture
  int userType = 1;           // "Uesrtype": 0 or 1 mainland account, 2 traditional-Chinese
  int level = 0;
  int vip = 0;
  int code10014 = 0;          // result of request 10014 (shown as the user's game time)
  int points = 0;
  int exp = 0;                // "Userexp"
  int experienceMin = 1;      // the level's experience range
  int experienceMax = 2;
  std::vector<std::string> addresses;
};

}  // namespace webservices
