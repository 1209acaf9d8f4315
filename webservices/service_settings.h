// The names of the service endpoint settings and the fixed path of each endpoint.
#pragma once

#include <array>
#include <string_view>

namespace webservices {

// Each name is the key that ServiceUrl looks up among the URL members of the endpoint file.
inline constexpr std::string_view kAccountServiceUrl = "AccountServiceUrl";
inline constexpr std::string_view kPointsServiceUrl = "PointsServiceUrl";
inline constexpr std::string_view kShopServiceUrl = "ShopServiceUrl";
inline constexpr std::string_view kDataServiceUrl = "DataServiceUrl";
inline constexpr std::string_view kEditServiceUrl = "EditServiceUrl";
inline constexpr std::string_view kCustomerServiceDataUrl = "CustomerServiceDataUrl";
inline constexpr std::string_view kCustomerServiceEditUrl = "CustomerServiceEditUrl";
inline constexpr std::string_view kCommunityMessagesUrl = "CommunityMessagesUrl";
inline constexpr std::string_view kLoginCheckUrl = "LoginCheckUrl";
inline constexpr std::string_view kStatisticsServiceUrl = "StatisticsServiceUrl";
inline constexpr std::string_view kDocumentListUrl = "DocumentListUrl";
inline constexpr std::string_view kDocumentUploadUrl = "DocumentUploadUrl";
inline constexpr std::string_view kPublicIpServiceUrl = "PublicIpServiceUrl";
inline constexpr std::string_view kGeoIpServiceUrl = "GeoIpServiceUrl";

// Pairs a setting name with the path that follows the host in that endpoint's URL.
struct ServiceEndpointPath {
  std::string_view setting;
  std::string_view path;  // after the host, query included where the endpoint has one
};

// The size is fixed at 14, one entry per setting name above. More than 14 initializers fail to
// compile, and fewer leave trailing entries with empty views, so adding a setting means changing
// the count as well.
inline constexpr std::array<ServiceEndpointPath, 14> kServiceEndpointPaths = {{
    {kAccountServiceUrl, "HandlerIndex.ashx"},
    {kPointsServiceUrl, "BoxServer.ashx"},
    {kShopServiceUrl, "BoxService.ashx"},
    {kDataServiceUrl, "data.ashx"},
    {kEditServiceUrl, "edit.ashx"},
    {kCustomerServiceDataUrl, "Data.ashx"},
    {kCustomerServiceEditUrl, "Edit.ashx"},
    {kCommunityMessagesUrl, "boxapi.ashx"},
    {kLoginCheckUrl, "LayerLogin/BoxChecklogin.ashx"},
    {kStatisticsServiceUrl, "gather2.ashx"},
    {kDocumentListUrl, "download.aspx"},
    {kDocumentUploadUrl, "upload.aspx"},
    {kPublicIpServiceUrl, "cityjson?ie=utf-8"},
    {kGeoIpServiceUrl, "service/getIpInfo.php"},
}};

}  // namespace webservices
