/*
 * Finds the machine's public address and the geo record behind it by posting to two configured
 * services. LookupPublicIp posts an empty body and cuts the address out of the reply's text.
 * LookupIpGeo posts that address as a form field and reads the fields of the reply's data object,
 * and LookupIpLocation chains the two. IpLocationLookup keeps the record behind a mutex: the
 * worker swaps in a new shared pointer and sets finished_, and readers copy the pointer.
 * GetIPInfomation starts one such lookup on its first call and afterwards only reads its record.
 */
#include "webservices/ip_location.h"

#include <cstring>
#include <thread>

#include "foundation/thread_guard.h"
#include "webservices/body_values.h"
#include "webservices/client_request.h"
#include "webservices/http_client.h"
#include "webservices/reply_reader.h"
#include "webservices/service_settings.h"
#include "webservices/service_urls.h"

namespace webservices {
namespace {

// Each call builds its own client from the given transfer settings and returns the reply text as
// that client gives it.
std::string Post(const std::string& url, const std::string& body,
                 const TransferSettings& transfer) {
  HttpClient client(transfer);
  return client.Post(url.c_str(), body.c_str());
}

}  // namespace

IpLookupEndpoints IpLookupEndpoints::Current() {
  // Both URLs are read through ServiceUrl, whose first use may load the settings file, so the
  // result reflects the settings at the moment of the call.
  return {ServiceUrl(kPublicIpServiceUrl), ServiceUrl(kGeoIpServiceUrl),
          CurrentTransferSettings()};
}

std::string ParsePublicIpReply(const std::string& reply) {
  static constexpr std::string_view kMarker = "\"cip\": \"";
  const std::size_t marker = reply.find(kMarker);
  if (marker == std::string::npos) return {};
  const std::size_t start = marker + kMarker.size();
  const std::size_t comma = reply.find(',', start);
  // The value ends at the character before the comma (its closing quote).
  if (comma == std::string::npos || comma <= start) return {};
  // Example: for {"cip": "abc", "x": 1} the marker is at 1, so start is 9 and the comma is at 13.
  // The length is then 13 - 1 - 9 = 3, which gives "abc"; the guard above keeps that subtraction
  // from going below zero.
  return reply.substr(start, comma - 1 - start);
}

std::string LookupPublicIp() { return LookupPublicIp(IpLookupEndpoints::Current()); }

std::string LookupPublicIp(const IpLookupEndpoints& endpoints) {
  return ParsePublicIpReply(Post(endpoints.public_ip_url, "", endpoints.transfer));
}

IPInfomation LookupIpGeo(const std::string& ip) {
  return LookupIpGeo(ip, IpLookupEndpoints::Current());
}

IPInfomation LookupIpGeo(const std::string& ip, const IpLookupEndpoints& endpoints) {
  IPInfomation info;
  info.ip = ip;
  // The address comes from an outside reply: it must not add fields to the form.
  const std::string reply = Post(endpoints.geo_ip_url, "ip=" + FormSafe(ip), endpoints.transfer);
  // An empty reply, a code other than 0 or a missing data member each return a record with only ip
  // filled.
  if (reply.empty()) return info;
  Json::Value root;
  const std::int32_t code = ClientRequest::ParseResponseCode(reply, root, "code");
  // Member gives a null value when root is no object or has no "data", so a reply of any other
  // shape takes the early return below.
  const Json::Value& data = Member(root, "data");
  if (code != 0 || data.isNull()) return info;
  // ReadText gives "" for an absent or non-text member, so each field is read on its own and a
  // missing one stays empty.
  info.country = ReadText(data, "country");
  info.area = ReadText(data, "area");
  info.city = ReadText(data, "city");
  info.region = ReadText(data, "region");
  info.county = ReadText(data, "county");
  info.isp = ReadText(data, "isp");
  return info;
}

IPInfomation LookupIpLocation() { return LookupIpLocation(IpLookupEndpoints::Current()); }

IPInfomation LookupIpLocation(const IpLookupEndpoints& endpoints) {
  // LookupIpGeo runs even when the first step found no address; the record then carries an empty
  // ip.
  return LookupIpGeo(LookupPublicIp(endpoints), endpoints);
}

bool ContainsAnyOf(std::span<const char* const> texts, const std::string& text) {
  for (const char* candidate : texts)
    if (candidate != nullptr && text.find(candidate) != std::string::npos) return true;
  return false;
}

// The lookup starts with an empty record rather than a null pointer, so Current always returns a
// record.
IpLocationLookup::IpLocationLookup() : record_(std::make_shared<const IPInfomation>()) {}

std::shared_ptr<IpLocationLookup> IpLocationLookup::Start(IpLookupEndpoints endpoints,
                                                          std::function<void()> on_finished) {
  // A plain new is used because the constructor is private, and make_shared cannot reach it.
  std::shared_ptr<IpLocationLookup> lookup(new IpLocationLookup());
  // The lambda holds its own copy of lookup, which keeps the object alive until the thread ends
  // even after every other reference is dropped.
  std::thread([lookup, endpoints = std::move(endpoints),
               on_finished = std::move(on_finished)] {
    // A lookup that throws ends as one that found nothing.
    if (!foundation::RunCaught("IP location lookup", [&] { lookup->Refresh(endpoints); })) lookup->Finish();
    // on_finished runs after either path, and RunCaught also guards it.
    if (on_finished) foundation::RunCaught("IP location lookup", on_finished);
  }).detach();
  return lookup;
}

void IpLocationLookup::Refresh(const IpLookupEndpoints& endpoints) {
  // The network lookup runs outside the lock, so Current and WaitUntilFinished never block on it.
  auto filled = std::make_shared<const IPInfomation>(LookupIpLocation(endpoints));
  {
    std::lock_guard lock(mutex_);
    // The record and the flag change under one lock, so a waiter released by finished_ always sees
    // the filled record.
    record_ = std::move(filled);
    finished_ = true;
  }
  finished_signal_.notify_all();
}

void IpLocationLookup::Finish() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  finished_signal_.notify_all();
}

std::shared_ptr<const IPInfomation> IpLocationLookup::Current() const {
  std::lock_guard lock(mutex_);
  return record_;
}

bool IpLocationLookup::WaitUntilFinished(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The predicate is checked under the lock, so a lookup that finished before the wait returns
  // true at once and spurious wakeups are ignored. False means the timeout passed first.
  return finished_signal_.wait_for(lock, timeout, [this] { return finished_; });
}

std::shared_ptr<const IPInfomation> GetIPInfomation() {
  // The endpoints are read here, on the caller's thread: the worker uses only its own copies.
  static const std::shared_ptr<IpLocationLookup> lookup =
      IpLocationLookup::Start(IpLookupEndpoints::Current());
  // A function-local static is initialized once even when several threads make the first call
  // together, so only one lookup starts. Until it ends, callers get the empty record.
  return lookup->Current();
}

}  // namespace webservices
