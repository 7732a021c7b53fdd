/*
 * Declares the handlers behind the team routes. registerRoutes hooks them into a Router, and every
 * handler works through the one Database reference kept for the object's lifetime, with
 * checkOrganization, memberUser and memberJson as helpers they share.
 */
#pragma once

#include "ApiTypes.h"

#include <cstdint>
#include <optional>
#include <string>

namespace talvo::demo {

class Database;
class Router;
struct RouteCall;

// The staff accounts of the caller's own warehouse, named by membership id.
class TeamApi
{
public:
    explicit TeamApi(Database& db);
    void registerRoutes(Router& router);

private:
    ApiResponse list(const RouteCall& call);
    ApiResponse create(const RouteCall& call);
    ApiResponse resetPassword(const RouteCall& call);
    ApiResponse setStatus(const RouteCall& call);
    std::optional<ApiResponse> checkOrganization(const RouteCall& call, const std::string& type,
                                                 const std::optional<std::int64_t>& id);
    std::optional<std::int64_t> memberUser(const RouteCall& call);
    Json memberJson(std::int64_t membershipId);

    // Held by reference, so the Database must outlive this object.
    Database& m_db;
};

} // namespace talvo::demo
