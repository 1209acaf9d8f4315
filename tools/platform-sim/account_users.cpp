/*
 * Creates demo users that exist in both the account family and the user-centre family.
 * AddSignInUser stores the account first, then gives the centre record that account's id and
 * stored digest, so both services name the same user.
 */
#include "tools/platform-sim/account_users.h"

#include "webservices/account_requests.h"

namespace platform_sim {

std::string AddSignInUser(Simulator& simulator, SimAccount account, UserCentreUser centre) {
  auto* accounts = simulator.Family<AccountFamily>();
  auto* users = simulator.Family<UserCentreFamily>();
  // Nothing is added when either family is missing, so no half-registered user is left.
  if (accounts == nullptr || users == nullptr) return {};
  const std::string id = accounts->AddAccount(std::move(account));
  centre.user_id = id;
  // The digest is read back from the stored account, because the argument was moved into
  // AddAccount.
  centre.password = accounts->FindUser(id)->password_digest;
  users->AddUser(centre);
  return id;
}

// For count 5 and from_service 2, the ids run from 1 to 5; messages 1 and 2 are "KF" with a
// question, and 3 to 5 are "box".
std::vector<UserCentreMessage> NumberedMessages(int count, int from_service, int first_id) {
  std::vector<UserCentreMessage> messages;
  for (int i = 0; i < count; ++i) {
    UserCentreMessage message;
    message.bm_id = first_id + i;
    message.pform = i < from_service ? "KF" : "box";
    message.date_time = "2026-12-" + std::to_string(10 + i % 10) + " 10:0" + std::to_string(i % 10);
    message.title = i < from_service ? "客服回复" : "系统消息";
    message.content = "第" + std::to_string(first_id + i) + "条消息：欢迎使用帕沃洛游戏平台。";
    if (i < from_service) message.question = "下载速度很慢怎么办？";
    messages.push_back(std::move(message));
  }
  return messages;
}

void PublishDemoAccounts(Simulator& simulator) {
  SimAccount phone;
  phone.cellphone = "13800138000";
  phone.password_digest = webservices::Md5Hex("parvolo123");
  phone.exp = 150;
  UserCentreUser phoneCentre;
  phoneCentre.points = 2680;
  phoneCentre.level = 3;
  phoneCentre.vip_type = 0;
  phoneCentre.messages = NumberedMessages(5, 2);
  AddSignInUser(simulator, phone, phoneCentre);

  SimAccount mail;
  mail.email = "demo@parvolo.test";
  mail.password_digest = webservices::Md5Hex("parvolo123");
  mail.nickname = "小帕";
  UserCentreUser mailCentre;
  mailCentre.points = 120;
  AddSignInUser(simulator, mail, mailCentre);
}

}  // namespace platform_sim
