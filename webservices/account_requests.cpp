/*
 * Builds form bodies for the account and data services and reads their replies. Most requests go
 * through PostToAccountService, which hands ClientRequest::Request the reply members to read and
 * handlers that fill the caller's outputs. Those handlers capture caller variables by reference,
 * and the results are read right after Request returns. Account texts are classified first, and an
 * Unknown kind ends the request before anything is sent. Caller text enters bodies through Quoted
 * or Bare, while UpdateNickname posts with HttpClient directly and parses the reply itself.
 */
#include "webservices/account_requests.h"

#include <algorithm>

#include "foundation/hardware_ids.h"
#include "foundation/md5.h"
#include "foundation/query_helpers.h"
#include "foundation/safe_sprintf.h"
#include "foundation/text_conversions.h"
#include "webservices/body_values.h"
#include "webservices/http_client.h"
#include "webservices/reply_reader.h"
#include "webservices/service_settings.h"
#include "webservices/service_urls.h"

namespace webservices {
namespace {

using ResponseResult = ClientRequest::ResponseResult;

// This is the reply member holding the response code, read both by Request and by
// ParseResponseMessage.
constexpr const char* kCodeMember = "responseCode";

// Texts typed or held by the caller, placed where the format quotes its values or where it
// writes them bare.
std::string Quoted(const std::string& text) { return QuotedBodyValue(text, TextEncoding::Ansi); }
std::string Bare(const std::string& text) { return BareBodyValue(text, TextEncoding::Ansi); }

// Reads the code from kCodeMember and the payload from data_member, with DefaultFailure handling a
// missing reply. The returned value is Request's own.
int PostToAccountService(const std::string& body, const char* data_member,
                         ClientRequest::SuccessHandler on_success,
                         ClientRequest::ErrorHandler on_error) {
  const std::string url = ServiceUrl(kAccountServiceUrl);
  return ClientRequest::Request(url.c_str(), body.c_str(), kCodeMember, data_member, 1,
                                std::move(on_success), std::move(on_error),
                                ClientRequest::DefaultFailure);
}

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }
// These are the ASCII characters of ECMAScript \w, which the e-mail pattern is written in.
bool IsWordChar(char ch) {
  return IsDigit(ch) || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_';
}

// The user record of a login reply's data member: an object under "user".
bool HasUserRecord(const Json::Value& data) { return Member(data, "user").isObject(); }

}  // namespace

const char* AccountKeyName(AccountKind kind) {
  switch (kind) {
    case AccountKind::Email: return "email";
    case AccountKind::Phone: return "phone";
    // The default covers Unknown and any value outside the enumeration.
    default: return "unknown";
  }
}

AccountKind GetAccountKind(const std::string& account) {
  // No text can match both tests, because an e-mail needs '@' and a mobile number is all digits.
  if (IsEmailAddress(account)) return AccountKind::Email;
  if (IsMobileNumber(account)) return AccountKind::Phone;
  return AccountKind::Unknown;
}

// "^(13[0-9]|15[0-9]|18[0-9]|17[0|6|7|8])\d{8}$" as a whole-text match.
bool IsMobileNumber(const std::string& text) {
  // Eleven characters starting with '1': the '1', a two-character prefix checked below, and eight
  // digits.
  if (text.size() != 11 || text[0] != '1') return false;
  const char second = text[1];
  const char third = text[2];
  if (second == '3' || second == '5' || second == '8') {
    if (!IsDigit(third)) return false;
  } else if (second == '7') {
    // The allowed third characters are exactly those of the pattern's bracket class after "17".
    if (std::string_view("0|678").find(third) == std::string_view::npos) return false;
  } else {
    return false;
  }
  // For example, "13812345678" passes, while "17512345678" already failed above because '5' is not
  // in the set.
  return std::all_of(text.begin() + 3, text.end(), IsDigit);
}

// "(\w+)(\.|_)?(\w*)@(\w+)(\.(\w+))+" as a whole-text match (ECMAScript \w: ASCII
// letters, digits and "_"): word characters with at most one "." after the first of them,
// "@", then two or more runs of word characters joined by single dots.
bool IsEmailAddress(const std::string& text) {
  // The text is split at the first '@'. A second '@' lands in the domain and fails the
  // word-character test there.
  const std::size_t at = text.find('@');
  if (at == std::string::npos) return false;
  const std::string_view local(text.data(), at);
  const std::string_view domain = std::string_view(text).substr(at + 1);
  if (local.empty() || !IsWordChar(local[0])) return false;
  // Only the first dot of the local part is exempt. "a.b" and "a." pass (the trailing \w* may be
  // empty), while "a..b" fails on its second dot, and ".a" already failed the first-character
  // test.
  const std::size_t dot = local.find('.');
  for (std::size_t index = 0; index < local.size(); ++index)
    if (index != dot && !IsWordChar(local[index])) return false;
  std::size_t labels = 0;
  std::size_t start = 0;
  while (true) {
    // With no further dot, the label runs to the end of the domain.
    const std::size_t end = std::min(domain.find('.', start), domain.size());
    // An empty label rejects a domain that is empty, or that has a leading, doubled or trailing
    // dot. For "a@x.", start becomes 2 after "x", end is also 2, and the text is refused.
    if (end == start) return false;
    for (std::size_t index = start; index < end; ++index)
      if (!IsWordChar(domain[index])) return false;
    ++labels;
    if (end == domain.size()) break;
    start = end + 1;
  }
  return labels >= 2;
}

std::string BuildAccountRequestBody(std::string_view code, const AccountBodyPair& first,
                                    const AccountBodyPair& second, const AccountBodyPair& third) {
  std::string body = "requestCode=";
  body.append(code).append("&data={");
  body.append(first.key).append(":").append(first.value).append(",");
  body.append(second.key).append(":").append(second.value).append(",");
  body.append(third.key).append(":").append(third.value).append("}");
  return body;
}

std::string Md5Hex(const std::string& text) {
  foundation::MD5 md5;
  md5.Update(text.data(), text.size());
  return md5.HexDigest();
}

// Returns 0 and leaves the user untouched when the data has no "user" object. Otherwise it fills
// every field and returns 1.
int ClientRequest::ParseUserProfile(const Json::Value& data, UserBasicDataResponse& user) {
  if (!HasUserRecord(data)) return 0;
  const Json::Value& record = Member(data, "user");
  user.userId = ReadText(record, "Userid");
  user.userIdEncoded = foundation::UrlEncode(user.userId);
  user.email = ReadText(record, "Useremail");
  user.cellphone = ReadText(record, "Usercellphone");
  user.idCard = ReadText(record, "Useridcard");
  // A sex text of "1" is stored as 2, and any other or absent value as 1.
  user.sex = ReadText(record, "Usersex") == "1" ? 2 : 1;
  user.birthday = ReadText(record, "Userbirthday");
  // Only the nickname is converted from UTF-8 to ANSI; the other texts are stored as read.
  user.nickname = foundation::Utf8ToAnsi(ReadText(record, "Usernickname"));
  user.headUrl = ReadText(record, "Userhead");
  user.address = ReadText(record, "Useraddress");
  user.abstract = ReadText(record, "Userabstract");
  // Status 1 marks a parsed profile. The login handlers overwrite it when the login is refused.
  user.status = 1;
  user.userType = ReadInt32(record, "Uesrtype");
  user.exp = ReadInt32(record, "Userexp");
  return 1;
}

int ClientRequest::Login(const std::string& account, const std::string& password_digest,
                         UserBasicDataResponse& user) {
  // An account that is neither an e-mail nor a mobile number returns 0 without a request.
  if (GetAccountKind(account) == AccountKind::Unknown) return 0;
  const std::string body =
      foundation::SafeSprintf(R"(requestCode=001030&data={"phone":%s,"password":%s,"mcode":%s})",
                              Quoted(account), Quoted(password_digest),
                              Quoted(foundation::GetMachineCode()));
  // The result is Request's return value. The outcome of the login itself is left in user.status.
  return PostToAccountService(
      body, "data",
      [&user, &password_digest](const Json::Value& data) {
        // A reply that signs in without a user record is no login.
        if (ParseUserProfile(data, user) == 0) {
          user.status = 0;
          return ResponseResult::Rejected;
        }
        // The digest is stored only on success, so a refused login leaves user.password as it was.
        user.password = password_digest;
        return ResponseResult::Success;
      },
      [&user](std::int32_t code, const Json::Value&) {
        // Code 1 without a data member signs nobody in: status 1 would say it did.
        user.status = code == 1 ? 0 : code;
        return ResponseResult::Rejected;
      });
}

int ClientRequest::LoginWithVerifyCode(const std::string& account,
                                       const std::string& password_digest,
                                       const std::string& verify_code,
                                       UserBasicDataResponse& user) {
  // An unrecognised account returns 2, distinct from the 0 of a refused reply and the -1 of no
  // reply.
  if (GetAccountKind(account) == AccountKind::Unknown) return 2;
  const std::string body = foundation::SafeSprintf(
      R"(requestCode=001031&data={"phone":%s,"password":%s,"mcode":%s,"code":%s})",
      Quoted(account), Quoted(password_digest), Quoted(foundation::GetMachineCode()),
      Quoted(verify_code));
  // result starts at 0. Success sets it to 1, an error reply to its code (code 1 counting as 0),
  // and a missing reply to -1.
  int result = 0;
  const std::string url = ServiceUrl(kAccountServiceUrl);
  ClientRequest::Request(
      url.c_str(), body.c_str(), kCodeMember, "data", 1,
      [&](const Json::Value& data) {
        if (ParseUserProfile(data, user) == 0) {
          result = 0;
          return ResponseResult::Rejected;
        }
        user.password = password_digest;
        result = 1;
        return ResponseResult::Success;
      },
      [&result](std::int32_t code, const Json::Value&) {
        // Code 1 without a data member is no login: 1 would report one.
        result = code == 1 ? 0 : code;
        return ResponseResult::Rejected;
      },
      [&result] {
        result = -1;
        return ResponseResult::NoResponse;
      });
  return result;
}

// E-mail accounts use request 001010 and phone numbers 001001. The account is written as a bare
// token under "email" or "phone".
int ClientRequest::SendRegisterCode(const std::string& account) {
  const AccountKind kind = GetAccountKind(account);
  if (kind == AccountKind::Unknown) return 0;
  const std::string body =
      foundation::SafeSprintf("requestCode=%s&data={%s:%s,type:%s}",
                              kind == AccountKind::Email ? "001010" : "001001",
                              AccountKeyName(kind), Bare(account), 1);
  return PostToAccountService(body, "message", DefaultSuccess, DefaultError);
}

// The keys and account here are quoted, unlike in SendRegisterCode. E-mail accounts use request
// 001033 and phones 001001.
int ClientRequest::SendLoginVerifyCode(const std::string& account) {
  const AccountKind kind = GetAccountKind(account);
  if (kind == AccountKind::Unknown) return 0;
  const std::string body =
      foundation::SafeSprintf(R"(requestCode=%s&data={"%s":%s,"type":"%s"})",
                              kind == AccountKind::Email ? "001033" : "001001",
                              AccountKeyName(kind), Quoted(account), 1);
  return PostToAccountService(body, "message", DefaultSuccess, DefaultError);
}

int ClientRequest::RegisterAccount(const std::string& account, const std::string& password,
                                   const std::string& verify_code, int type,
                                   std::wstring& message) {
  // E-mail accounts use request 001009 and phones 001003. The password is sent as its MD5 hex
  // digest, never as typed.
  const AccountKind kind = GetAccountKind(account);
  if (kind == AccountKind::Unknown) return 0;
  const std::string body = foundation::SafeSprintf(
      "requestCode=%s&data={%s:%s,password:%s,validatecode:%s,type:%s}",
      kind == AccountKind::Email ? "001009" : "001003", AccountKeyName(kind), Bare(account),
      Md5Hex(password), Bare(verify_code), type);
  return PostToAccountService(body, "message", DefaultSuccess,
                              [&message](std::int32_t, const Json::Value& value) {
                                // On an error reply the service's message text, read as UTF-8, is
                                // handed back to the caller as wide text.
                                message = foundation::Utf8ToWide(TextOf(value));
                                return ResponseResult::Rejected;
                              });
}

// The nickname is escaped as UTF-8, while the password digest is escaped as ANSI.
int ClientRequest::UpdateNickname(const std::string& user_id, const std::string& password_digest,
                                  const std::string& nickname, AccountMessageReply& reply) {
  // The URL-encoded id is already form-safe and a bare token.
  const std::string body = BuildAccountRequestBody(
      "001013", {"userid", foundation::UrlEncode(user_id)}, {"password", Bare(password_digest)},
      {"usernickname", BareBodyValue(nickname, TextEncoding::Utf8)});
  const std::string url = ServiceUrl(kAccountServiceUrl);
  std::string text;
  {
    // The client's scope ends before the reply is parsed.
    HttpClient client;
    text = client.Post(url.c_str(), body.c_str());
  }
  // An empty reply returns -1. Any other unusable reply returns the 0 that ParseResponseMessage
  // gives.
  if (text.empty()) return -1;
  return ParseResponseMessage(text, reply);
}

// Returns 0 when the reply does not parse or has no code member, and the message is then left as
// it was. Otherwise it returns the code read, which may itself be 0.
int ClientRequest::ParseResponseMessage(const std::string& reply, AccountMessageReply& message) {
  message.code = 0;
  Json::Value root;
  if (ParseReply(reply, root) && !Member(root, kCodeMember).isNull()) {
    message.code = ReadInt32(root, kCodeMember);
    message.message = ReadText(root, "message");
  }
  return message.code;
}

std::pair<int, int> ClientRequest::GetLevelExperience(int level) {
  // The range {1, 2} is kept when the request fails or the reply has no "user" member.
  std::pair<int, int> range{1, 2};
  const std::string body =
      foundation::SafeSprintf(R"(requestCode=001039&data={"level":%d})", level);
  PostToAccountService(
      body, "data",
      [&range](const Json::Value& data) {
        const Json::Value& user = Member(data, "user");
        if (!user.isNull())
          range = {ReadInt32(user, "ExperienceMin"), ReadInt32(user, "ExperienceMax")};
        // A reply without a user member still counts as success, so the default range stands.
        return ResponseResult::Success;
      },
      DefaultError);
  return range;
}

// Request 10014 goes to the data service with a JsonData body and its own reply members,
// "resultCode" and "result".
int ClientRequest::QueryCode10014(const std::string& user_id) {
  int result = 0;
  const std::string body =
      foundation::SafeSprintf(R"(JsonData={"code":"10014","userid":"%s"})", user_id);
  const std::string url = ServiceUrl(kDataServiceUrl);
  ClientRequest::Request(
      url.c_str(), body.c_str(), "resultCode", "result", 1,
      [&result](const Json::Value& data) {
        // result becomes the integer of the result member, and stays 0 when no success reply
        // arrives.
        result = Int32Of(data);
        return ResponseResult::Success;
      },
      DefaultError, DefaultFailure);
  return result;
}

}  // namespace webservices
