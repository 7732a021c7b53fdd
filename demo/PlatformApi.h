#pragma once

#include "ApiTypes.h"
#include "ServiceOptions.h"

#include <cstdint>

namespace talvo::demo {

class Database;
class Router;
struct RouteCall;

// Everything around the business screens: the reachability root, the app-version policy, notifications and
// push devices, and the verified location of the user's warehouse.
class PlatformApi
{
public:
    PlatformApi(Database& db, VersionPolicy policy);
    void registerRoutes(Router& router);

    // Compares dotted versions part by part as numbers: negative, zero or positive.
    static int compareVersions(const std::string& a, const std::string& b);

private:
    ApiResponse root(const RouteCall& call);
    ApiResponse appVersion(const RouteCall& call);
    ApiResponse notifications(const RouteCall& call);
    ApiResponse markRead(const RouteCall& call);
    ApiResponse markAllRead(const RouteCall& call);
    ApiResponse registerDevice(const RouteCall& call);
    ApiResponse location(const RouteCall& call);
    ApiResponse submitLocation(const RouteCall& call);
    std::int64_t unreadCount(std::int64_t userId);
    std::int64_t userWarehouse(std::int64_t userId);
    Json locationJson(std::int64_t organizationId);

    Database& m_db;
    VersionPolicy m_policy;
};

} // namespace talvo::demo
