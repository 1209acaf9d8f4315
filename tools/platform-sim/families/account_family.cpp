/*
 * Simulates the account service, and the data service's code 10014, over an in-memory account list
 * guarded by one mutex. Register claims account POSTs whose form requestCode is one of the nine
 * handled codes, and data POSTs with code 10014. HandleAccountRequest parses the form's data
 * object, takes the lock and dispatches to Login, SendCodeReply, RegisterReply, NicknameReply or
 * ExperienceReply, which all run with the lock held. SendCode keeps verification codes per account
 * text in pending_codes_, and a matching login or registration consumes them. The public methods
 * read or change the same state under the same lock.
 */
#include "tools/platform-sim/families/account_family.h"

#include <cstdlib>

#include "webservices/service_settings.h"

namespace platform_sim {
namespace {

// Only these codes are claimed by the route; HandleAccountRequest sends every claimed code not
// matched earlier, here 001039, to ExperienceReply.
const std::set<std::string>& AccountRequestCodes() {
  static const std::set<std::string> codes = {"001030", "001031", "001001", "001010", "001033",
                                              "001009", "001003", "001013", "001039"};
  return codes;
}

// A missing field reads as an empty string.
std::string Value(const Fields& fields, std::string_view name) {
  return FieldValue(fields, name).value_or(std::string());
}

// Picks which reply codes a login or code request uses: any text containing '@' counts as an
// e-mail address, all other text as a mobile number.
bool IsEmail(const std::string& account) { return account.find('@') != std::string::npos; }

std::string MessageReply(int code, const char* message) {
  Json::Value root;
  root["responseCode"] = code;
  root["message"] = message;
  return WriteReplyJson(root);
}

// A rejected login or data request: the code, a message and a null data member.
std::string Rejection(int code, const char* message) {
  Json::Value root;
  root["responseCode"] = code;
  root["message"] = message;
  root["data"] = Json::Value();
  return WriteReplyJson(root);
}

// Copies the account's profile fields into the user object of a login reply; the password digest
// and verified machines are left out.
Json::Value UserJson(const SimAccount& account) {
  Json::Value user;
  user["Userid"] = account.user_id;
  user["Useremail"] = account.email;
  user["Usercellphone"] = account.cellphone;
  user["Useridcard"] = account.id_card;
  user["Usersex"] = account.sex;
  user["Userbirthday"] = account.birthday;
  user["Usernickname"] = account.nickname;
  user["Userhead"] = account.head_url;
  user["Useraddress"] = account.address;
  user["Userabstract"] = account.abstract;
  user["Uesrtype"] = account.user_type;
  user["Userexp"] = account.exp;
  return user;
}

}  // namespace

void AccountFamily::Register(RouteTable& routes) {
  routes.AddClaimedForSetting(
      webservices::kAccountServiceUrl, "POST",
      [](const RecordedRequest& request) {
        // The requestCode is read from the form body; when it is missing, the request stays
        // unclaimed.
        const std::optional<std::string> code =
            FieldValue(ParseFormFields(request.body), "requestCode");
        return code && AccountRequestCodes().count(*code) > 0;
      },
      [this](const RecordedRequest& request) { return HandleAccountRequest(request); });
  routes.AddClaimedForSetting(
      webservices::kDataServiceUrl, "POST",
      [](const RecordedRequest& request) { return JsonDataCode(request) == "10014"; },
      [this](const RecordedRequest& request) { return HandleCode10014(request); });
}

std::string AccountFamily::AddAccount(SimAccount account) {
  std::lock_guard lock(mutex_);
  // An account without an id gets the next counter id; the first one is 100001.
  if (account.user_id.empty()) account.user_id = std::to_string(100001 + id_counter_++);
  // Ids given from outside (a kept state) are never handed out again.
  const long given = std::strtol(account.user_id.c_str(), nullptr, 10);
  if (given >= 100001 + id_counter_ && given < 100001 + (1 << 30))
    id_counter_ = static_cast<int>(given - 100001 + 1);
  // A matching mobile number or e-mail address replaces the whole stored account, including its id
  // and verified machines, and keeps its place in the list; empty numbers or addresses never
  // match.
  for (SimAccount& existing : accounts_) {
    if ((!account.cellphone.empty() && existing.cellphone == account.cellphone) ||
        (!account.email.empty() && existing.email == account.email)) {
      existing = account;
      return account.user_id;
    }
  }
  accounts_.push_back(account);
  return account.user_id;
}

std::vector<SimAccount> AccountFamily::Accounts() const {
  std::lock_guard lock(mutex_);
  return accounts_;
}

std::optional<SimAccount> AccountFamily::FindAccount(const std::string& account) const {
  std::lock_guard lock(mutex_);
  // Find and FindById are non-const so that handlers can change the account they return; here the
  // result is only copied out.
  const SimAccount* found = const_cast<AccountFamily*>(this)->Find(account);
  return found ? std::optional<SimAccount>(*found) : std::nullopt;
}

std::optional<SimAccount> AccountFamily::FindUser(const std::string& user_id) const {
  std::lock_guard lock(mutex_);
  const SimAccount* found = const_cast<AccountFamily*>(this)->FindById(user_id);
  return found ? std::optional<SimAccount>(*found) : std::nullopt;
}

std::string AccountFamily::PendingCode(const std::string& account) const {
  std::lock_guard lock(mutex_);
  const auto found = pending_codes_.find(account);
  return found != pending_codes_.end() ? found->second : std::string();
}

void AccountFamily::SetNextCode(std::string code) {
  std::lock_guard lock(mutex_);
  next_code_ = std::move(code);
}

void AccountFamily::SetCodeSentListener(std::function<void(const std::string&, const std::string&)> listener) {
  std::lock_guard lock(mutex_);
  code_sent_ = std::move(listener);
}

void AccountFamily::SetCodeSendingFails(bool fails) {
  std::lock_guard lock(mutex_);
  code_sending_fails_ = fails;
}

void AccountFamily::SetLevelExperience(int level, int minimum, int maximum) {
  std::lock_guard lock(mutex_);
  experience_[level] = {minimum, maximum};
}

Fields AccountFamily::LastDataFields() const {
  std::lock_guard lock(mutex_);
  return last_data_;
}

SimAccount* AccountFamily::Find(const std::string& account) {
  // Empty text finds nothing, so accounts that lack a number or an address are not matched by an
  // empty account field.
  if (account.empty()) return nullptr;
  for (SimAccount& existing : accounts_)
    if (existing.cellphone == account || existing.email == account) return &existing;
  return nullptr;
}

SimAccount* AccountFamily::FindById(const std::string& user_id) {
  for (SimAccount& existing : accounts_)
    if (existing.user_id == user_id) return &existing;
  return nullptr;
}

std::optional<std::string> AccountFamily::SendCode(const std::string& account) {
  // While sending fails, no code is stored, so an earlier pending code for the account stays
  // valid.
  if (code_sending_fails_) return std::nullopt;
  std::string code;
  if (next_code_) {
    code = std::move(*next_code_);
    next_code_.reset();
  } else {
    // Generated codes step by 7 from 246801: 246801, 246808, 246815 and so on. A code set by
    // SetNextCode is used once and does not advance the counter.
    code = std::to_string(246801 + 7 * code_counter_++);
  }
  // A new code for the same account text replaces the previous one.
  pending_codes_[account] = code;
  if (code_sent_) code_sent_(account, code);
  return code;
}

Reply AccountFamily::HandleAccountRequest(const RecordedRequest& request) {
  const Fields form = ParseFormFields(request.body);
  const std::string code = Value(form, "requestCode");
  const std::optional<Fields> data = ParseLooseObject(Value(form, "data"));
  std::lock_guard lock(mutex_);
  last_data_ = data.value_or(Fields());
  Reply reply;
  reply.content_type = "application/json; charset=utf-8";
  if (!data) {
    reply.body = Rejection(kBadRequest, "请求格式错误");
  } else if (code == "001030" || code == "001031") {
    reply.body = Login(*data, code == "001031");
  } else if (code == "001001" || code == "001010" || code == "001033") {
    reply.body = SendCodeReply(code, *data);
  } else if (code == "001009" || code == "001003") {
    reply.body = RegisterReply(code, *data);
  } else if (code == "001013") {
    reply.body = NicknameReply(*data);
  } else {
    reply.body = ExperienceReply(*data);
  }
  return reply;
}

// The data's phone field carries either a mobile number or an e-mail address. The password digest
// is checked before any code, so a wrong password never leads to a code being sent.
std::string AccountFamily::Login(const Fields& data, bool with_code) {
  const std::string account_text = Value(data, "phone");
  SimAccount* account = Find(account_text);
  if (account == nullptr) return Rejection(kUnknownAccount, "用户不存在");
  if (account->password_digest != Value(data, "password"))
    return Rejection(kWrongPassword, "密码错误");
  const std::string machine = Value(data, "mcode");
  const bool email = IsEmail(account_text);
  if (with_code) {
    // A code login must carry the code pending for this exact account text. A match consumes the
    // code and marks the machine verified, so later password logins from that machine go through
    // without a code.
    const auto pending = pending_codes_.find(account_text);
    if (pending == pending_codes_.end() || pending->second != Value(data, "code"))
      return Rejection(email ? kWrongEmailCode : kWrongPhoneCode, "验证码不正确");
    pending_codes_.erase(pending);
    account->verified_machines.insert(machine);
  } else if (account->verify_new_machines && account->verified_machines.count(machine) == 0) {
    // A new machine: the service sends a code and asks for it.
    if (!SendCode(account_text))
      return Rejection(email ? kEmailCodeNotSent : kPhoneCodeNotSent, "验证码发送失败");
    return Rejection(email ? kEmailCodeNeeded : kPhoneCodeNeeded, "需要验证码");
  }
  Json::Value root;
  root["responseCode"] = kOk;
  root["message"] = "登录成功";
  root["data"]["user"] = UserJson(*account);
  return WriteReplyJson(root);
}

std::string AccountFamily::SendCodeReply(const std::string& code, const Fields& data) {
  // 001001 works on the phone field; 001010 and 001033 work on the email field.
  const bool email = code != "001001";
  const std::optional<std::string> account_text = FieldValue(data, email ? "email" : "phone");
  if (!account_text || account_text->empty()) return MessageReply(kBadRequest, "请求格式错误");
  // 001010 always asks for a registration code, and 001001 counts as one when the number is
  // unknown; 001033 then needs an existing account. Example: 001033 for an unknown address replies
  // kUnknownAccount, and 001010 for a known address replies kAccountExists.
  const bool registering = code == "001010" || (code == "001001" && Find(*account_text) == nullptr);
  if (code == "001010" && Find(*account_text) != nullptr)
    return MessageReply(kAccountExists, "账号已存在");
  if (!registering && Find(*account_text) == nullptr)
    return MessageReply(kUnknownAccount, "用户不存在");
  if (!SendCode(*account_text))
    return MessageReply(email ? kEmailCodeNotSent : kPhoneCodeNotSent, "验证码发送失败");
  return MessageReply(kOk, "验证码已发送");
}

std::string AccountFamily::RegisterReply(const std::string& code, const Fields& data) {
  // 001009 registers by e-mail and 001003 by mobile number. The code sent earlier under the same
  // text must equal validatecode, and a match consumes it.
  const bool email = code == "001009";
  const std::optional<std::string> account_text = FieldValue(data, email ? "email" : "phone");
  if (!account_text || account_text->empty()) return MessageReply(kBadRequest, "请求格式错误");
  if (Find(*account_text) != nullptr) return MessageReply(kAccountExists, "账号已存在");
  const auto pending = pending_codes_.find(*account_text);
  if (pending == pending_codes_.end() || pending->second != Value(data, "validatecode"))
    return MessageReply(email ? kWrongEmailCode : kWrongPhoneCode, "验证码不正确");
  pending_codes_.erase(pending);
  SimAccount account;
  (email ? account.email : account.cellphone) = *account_text;
  account.password_digest = Value(data, "password");
  // Only a type field of 2 gives user type 2; any other value, or a missing one, gives 1.
  account.user_type = std::atoi(Value(data, "type").c_str()) == 2 ? 2 : 1;
  // Shares the id counter with AddAccount, which moves the counter past numeric ids given from
  // outside.
  account.user_id = std::to_string(100001 + id_counter_++);
  accounts_.push_back(account);
  return MessageReply(kOk, "注册成功");
}

std::string AccountFamily::NicknameReply(const Fields& data) {
  // The account is chosen by user id and the request must carry its password digest; an empty
  // nickname is refused and changes nothing.
  SimAccount* account = FindById(Value(data, "userid"));
  if (account == nullptr) return MessageReply(kUnknownAccount, "用户不存在");
  if (account->password_digest != Value(data, "password"))
    return MessageReply(kWrongPassword, "密码错误");
  const std::string nickname = Value(data, "usernickname");
  if (nickname.empty()) return MessageReply(kBadRequest, "昵称不能为空");
  account->nickname = nickname;
  return MessageReply(kOk, "修改成功");
}

std::string AccountFamily::ExperienceReply(const Fields& data) {
  // A non-numeric level reads as 0. Levels set by SetLevelExperience use their stored range; any
  // other level gets level*100 to level*100+99, so level 3 gives 300 to 399.
  const int level = std::atoi(Value(data, "level").c_str());
  const auto found = experience_.find(level);
  const std::pair<int, int> range =
      found != experience_.end() ? found->second : std::pair<int, int>{level * 100, level * 100 + 99};
  Json::Value root;
  root["responseCode"] = kOk;
  root["data"]["user"]["ExperienceMin"] = range.first;
  root["data"]["user"]["ExperienceMax"] = range.second;
  return WriteReplyJson(root);
}

Reply AccountFamily::HandleCode10014(const RecordedRequest& request) {
  const Json::Value query = JsonDataObject(request);
  // A userid that is missing or not a JSON string is looked up as an empty id.
  const std::string user_id = query.isObject() && query["userid"].isString()
                                  ? query["userid"].asString()
                                  : std::string();
  std::lock_guard lock(mutex_);
  const SimAccount* account = FindById(user_id);
  Json::Value root;
  // A known user gets resultCode 1 with its code10014 as result; an unknown one gets 0 with a null
  // result.
  root["resultCode"] = account ? 1 : 0;
  root["result"] = account ? Json::Value(account->code10014) : Json::Value();
  Reply reply;
  reply.body = WriteReplyJson(root);
  reply.content_type = "application/json; charset=utf-8";
  return reply;
}

}  // namespace platform_sim
