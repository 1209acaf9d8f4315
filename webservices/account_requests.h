// Requests to the account service: login (with and without a verification code), the codes,
// registration, nickname change, the level's experience range and request 10014. The
// functions themselves are members of ClientRequest (client_request.h).
#pragma once

#include <string>
#include <string_view>

#include "webservices/client_request.h"
#include "webservices/user_record.h"

namespace webservices {

// What an account text is, and the JSON key that names it.
enum class AccountKind : int { Unknown = 0, Email = 1, Phone = 2 };

// "unknown", "email" or "phone".
const char* AccountKeyName(AccountKind kind);
// Email when IsEmailAddress holds, else Phone when IsMobileNumber holds, else Unknown.
AccountKind GetAccountKind(const std::string& account);

// Whole-text matches of the mobile-number and e-mail patterns.
bool IsMobileNumber(const std::string& text);
bool IsEmailAddress(const std::string& text);

// The reply of a request that answers with a code and a message text.
struct AccountMessageReply {
  int code = 0;
  std::string message;
};

struct AccountBodyPair {
  std::string key;
  std::string value;
};

// "requestCode=" code "&data={" key1 ":" value1 "," key2 ":" value2 "," key3 ":" value3 "}",
// nothing quoted or escaped: values must already be body-safe (body_values.h).
std::string BuildAccountRequestBody(std::string_view code, const AccountBodyPair& first,
                                    const AccountBodyPair& second, const AccountBodyPair& third);

// The 32 lower-case hex digits of the text's MD5 digest.
std::string Md5Hex(const std::string& text);

}  // namespace webservices
