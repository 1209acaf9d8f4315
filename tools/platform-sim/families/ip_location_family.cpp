/*
 * Simulates the public-IP and geo-IP services from two settable values: the address the public-IP
 * script reports and a map from address to place. Both handlers copy or look up state under the
 * mutex and build the reply after releasing it.
 */
#include "tools/platform-sim/families/ip_location_family.h"

#include "tools/platform-sim/families/request_body.h"
#include "webservices/service_settings.h"

namespace platform_sim {

// Seeds a place for the default public address, so out of the box the geo service resolves the
// address the public-IP service reports.
IpLocationFamily::IpLocationFamily() {
  places_["203.0.113.7"] = {"中国", "华北", "北京", "北京", "海淀区", "电信"};
}

void IpLocationFamily::Register(RouteTable& routes) {
  const RouteTable::Handler public_ip = [this](const RecordedRequest&) {
    std::string address;
    {
      std::lock_guard lock(mutex_);
      address = public_address_;
    }
    Reply reply;
    reply.body = "var returnCitySN = {\"cip\": \"" + address +
                 "\", \"cid\": \"110000\", \"cname\": \"北京市\"};";
    reply.content_type = "application/javascript; charset=utf-8";
    return reply;
  };
  // The same handler serves both POST and GET.
  routes.AddForSetting(webservices::kPublicIpServiceUrl, "POST", public_ip);
  routes.AddForSetting(webservices::kPublicIpServiceUrl, "GET", public_ip);

  routes.AddForSetting(webservices::kGeoIpServiceUrl, "POST", [this](const RecordedRequest& request) {
    // The ip field is form-decoded. An absent field becomes an empty address, which finds no place
    // unless one was set for it.
    const std::string address = FieldValue(ParseFormFields(request.body), "ip").value_or("");
    Json::Value root;
    {
      std::lock_guard lock(mutex_);
      const auto found = places_.find(address);
      if (found == places_.end()) {
        root["code"] = 1;
        root["data"] = "invaild ip.";
      } else {
        const SimIpPlace& place = found->second;
        root["code"] = 0;
        Json::Value& data = root["data"];
        data["ip"] = address;
        data["country"] = place.country;
        data["area"] = place.area;
        data["region"] = place.region;
        data["city"] = place.city;
        data["county"] = place.county;
        data["isp"] = place.isp;
      }
    }
    Reply reply;
    reply.body = WriteReplyJson(root);
    reply.content_type = "application/json; charset=utf-8";
    return reply;
  });
}

void IpLocationFamily::SetPublicAddress(std::string address) {
  std::lock_guard lock(mutex_);
  public_address_ = std::move(address);
}

void IpLocationFamily::SetPlace(const std::string& address, SimIpPlace place) {
  std::lock_guard lock(mutex_);
  places_[address] = std::move(place);
}

}  // namespace platform_sim
