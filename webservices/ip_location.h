// The machine's public IP address and the place and Internet provider behind it, from two
// outside services, looked up once per process on a thread of its own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "webservices/transfer_settings.h"

namespace webservices {
namespace Tessel::IPQuery {

struct IPInfomation {
  std::string ip;
  std::string country;
  std::string area;
  std::string city;
  std::string region;
  std::string county;
  std::string isp;
};

}  // namespace Tessel::IPQuery

using Tessel::IPQuery::IPInfomation;

// Where the lookups post and with which transfer settings.
struct IpLookupEndpoints {
  std::string public_ip_url;
  std::string geo_ip_url;
  TransferSettings transfer;

  // The process-wide endpoint and transfer settings of now.
  static IpLookupEndpoints Current();
};

// The public IP address from the public-IP service's script text: the text after
// "\"cip\": \"" up to the quote before the next ","; empty when the reply does not give it.
std::string LookupPublicIp();
std::string LookupPublicIp(const IpLookupEndpoints& endpoints);
// The address's text as the public-IP reply gives it (the parsing step of LookupPublicIp).
std::string ParsePublicIpReply(const std::string& reply);

// The geo record of an address: ip set, the other fields from a reply with code 0.
IPInfomation LookupIpGeo(const std::string& ip);
IPInfomation LookupIpGeo(const std::string& ip, const IpLookupEndpoints& endpoints);

// LookupPublicIp, then LookupIpGeo.
IPInfomation LookupIpLocation();
IPInfomation LookupIpLocation(const IpLookupEndpoints& endpoints);

// True when text contains any of the listed texts (an empty one matches every text); false
// for an empty list. Null entries are skipped.
bool ContainsAnyOf(std::span<const char* const> texts, const std::string& text);

// One lookup and its record: an empty record until the lookup has finished, the filled
// record afterwards. The worker thread keeps the object alive until it ends, so dropping
// every other reference (or the end of the process) never frees what the worker still uses.
class IpLocationLookup : public std::enable_shared_from_this<IpLocationLookup> {
 public:
  // Starts the lookup on a detached thread with the given endpoints. on_finished runs on
  // that thread once the filled record is in place.
  static std::shared_ptr<IpLocationLookup> Start(IpLookupEndpoints endpoints,
                                                 std::function<void()> on_finished = {});

  // The record of now; a copy of the pointer taken under the lock.
  std::shared_ptr<const IPInfomation> Current() const;
  bool WaitUntilFinished(std::chrono::milliseconds timeout) const;

  IpLocationLookup(const IpLocationLookup&) = delete;
  IpLocationLookup& operator=(const IpLocationLookup&) = delete;

 private:
  IpLocationLookup();
  void Refresh(const IpLookupEndpoints& endpoints);
  // Ends the lookup with the record as it is (after a failure).
  void Finish();

  mutable std::mutex mutex_;
  mutable std::condition_variable finished_signal_;
  std::shared_ptr<const IPInfomation> record_;
  bool finished_ = false;
};

// The process-wide IP record; the first call starts the lookup. Readers on any thread get
// their own reference, which stays valid after the lookup replaces the record.
std::shared_ptr<const IPInfomation> GetIPInfomation();

}  // namespace webservices
