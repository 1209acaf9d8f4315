// The account service (requestCode 001001 to 001039 on AccountServiceUrl) and data code 10014:
// a small account database with sign-in by password digest, verification codes for new
// machines and registration, nickname changes and the levels' experience ranges.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/platform-sim/families/request_body.h"
#include "tools/platform-sim/families/service_family.h"

namespace platform_sim {

// Every member has a default, so that a designated initializer may leave any out without
// a compiler warning.
struct SimAccount {
  std::string cellphone{};        // the account's mobile number, or empty
  std::string email{};            // the account's e-mail address, or empty
  std::string password_digest{};  // lower-case MD5 hex of the password
  std::string user_id{};          // empty: one is assigned
  std::string nickname{};         // UTF-8
  std::string id_card{};
  std::string sex = "0";  // "1" or "0"
  std::string birthday{};
  std::string head_url{};
  std::string address{};
  std::string abstract{};
  int user_type = 1;
  int exp = 0;
  int code10014 = 0;
  // A login from a machine code not yet verified needs a verification code.
  bool verify_new_machines = false;
  std::set<std::string> verified_machines{};
};

class AccountFamily : public ServiceFamily {
 public:
  // Reply codes of the account service.
  static constexpr int kOk = 1;
  static constexpr int kUnknownAccount = 2;
  static constexpr int kWrongPassword = 3;
  static constexpr int kPhoneCodeNeeded = 4;
  static constexpr int kPhoneCodeNotSent = 5;
  static constexpr int kEmailCodeNeeded = 6;
  static constexpr int kEmailCodeNotSent = 7;
  static constexpr int kWrongPhoneCode = 8;
  static constexpr int kWrongEmailCode = 9;
  static constexpr int kAccountExists = 10;
  static constexpr int kBadRequest = 11;

  void Register(RouteTable& routes) override;

  // Adds an account, or replaces the one with the same mobile number or e-mail address;
  // returns its user id.
  std::string AddAccount(SimAccount account);
  // The account whose mobile number or e-mail address is the text.
  std::optional<SimAccount> FindAccount(const std::string& account) const;
  std::optional<SimAccount> FindUser(const std::string& user_id) const;
  // Every account, in the order they were added.
  std::vector<SimAccount> Accounts() const;

  // The code last sent to an account text and not yet used; empty when none.
  std::string PendingCode(const std::string& account) const;
  // The text of the next code sent, instead of a generated one.
  void SetNextCode(std::string code);
  // Sending codes fails (replies 5 or 7) while set.
  void SetCodeSendingFails(bool fails);
  // Called with the account text (mobile number or e-mail address) and the code each time a
  // code is sent, with the family's lock held: it must not call the family.
  void SetCodeSentListener(std::function<void(const std::string& account, const std::string& code)> listener);
  void SetLevelExperience(int level, int minimum, int maximum);

  // The members of the last account request's data object as the service read them.
  Fields LastDataFields() const;

 private:
  Reply HandleAccountRequest(const RecordedRequest& request);
  Reply HandleCode10014(const RecordedRequest& request);

  // With the lock held.
  SimAccount* Find(const std::string& account);
  SimAccount* FindById(const std::string& user_id);
  std::optional<std::string> SendCode(const std::string& account);
  std::string Login(const Fields& data, bool with_code);
  std::string SendCodeReply(const std::string& code, const Fields& data);
  std::string RegisterReply(const std::string& code, const Fields& data);
  std::string NicknameReply(const Fields& data);
  std::string ExperienceReply(const Fields& data);

  mutable std::mutex mutex_;
  std::vector<SimAccount> accounts_;
  std::map<std::string, std::string> pending_codes_;
  std::optional<std::string> next_code_;
  int code_counter_ = 0;
  int id_counter_ = 0;
  bool code_sending_fails_ = false;
  std::function<void(const std::string&, const std::string&)> code_sent_;
  std::map<int, std::pair<int, int>> experience_;
  Fields last_data_;
};

}  // namespace platform_sim
