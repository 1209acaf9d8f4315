// The rest of the user's record after a login, from the user-centre and account services.
#include "webservices/client_request.h"
#include "webservices/user_centre_requests.h"
#include "webservices/user_record.h"

namespace webservices {

void ClientRequest::RefreshUserInfo(UserBasicDataResponse& user) {
  user.points = GetUserPoints(user.userIdEncoded);
  GetUserLevel(user.userIdEncoded, user.level, user.vip);
  user.code10014 = QueryCode10014(user.userIdEncoded);
  user.addresses = GetUserAddresses(user.userIdEncoded, user.password);
  const auto [minimum, maximum] = GetLevelExperience(user.level);
  user.experienceMin = minimum;
  user.experienceMax = maximum;
}

}  // namespace webservices
