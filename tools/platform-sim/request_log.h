// The simulator's log line of each request: listener, method, path, status and time taken.
// Query values that are passwords, digests or tokens are left out.
#pragma once

#include <chrono>
#include <string>

namespace platform_sim {

// The target with the value of each secret query key ("pwd", "password", "token", ...)
// replaced by "***"; other keys and the path as sent.
std::string TargetWithoutSecrets(const std::string& target);

// "<service> <method> <target without secrets> -> <outcome> in <n> ms"; `outcome` is the
// status ("200") or what happened instead ("dropped").
std::string RequestLogLine(const std::string& service, const std::string& method, const std::string& target,
                           const std::string& outcome, std::chrono::microseconds taken);

}  // namespace platform_sim
