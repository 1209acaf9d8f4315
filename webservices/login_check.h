// The single-login check: whether the signed-in account has been signed in on another
// machine since.
#pragma once

#include <functional>
#include <string>

namespace webservices {

// Posts the check for this machine and calls on_code with the reply's "result": 0 when
// the reply's result is 0 with a requestCode member, and when no reply came; 1 means signed
// in elsewhere; 2147483647 for a reply without a result. Returns true.
bool CheckLoginState(const std::string& user_id, const std::function<void(int)>& on_code);

}  // namespace webservices
