#pragma once

#include "ApiTypes.h"

#include <cstdint>
#include <map>
#include <string>

namespace talvo::demo {

class Database;
class Router;
struct RouteCall;

// Sign-in, the signed-in identity, sign-out and the user's own account security.
class AccountsApi
{
public:
    explicit AccountsApi(Database& db);
    void registerRoutes(Router& router);

private:
    struct FailedLogins
    {
        std::int64_t windowStart = 0;
        int count = 0;
    };

    ApiResponse login(const RouteCall& call);
    ApiResponse me(const RouteCall& call);
    ApiResponse logout(const RouteCall& call);
    ApiResponse profile(const RouteCall& call);
    ApiResponse changePassword(const RouteCall& call);
    ApiResponse logoutOtherDevices(const RouteCall& call);
    Json userJson(std::int64_t userId);
    Json approvalJson(std::int64_t userId);

    Database& m_db;
    // Guarded by the database mutex, like every route's state.
    std::map<std::string, FailedLogins> m_failedLogins;
    std::string m_dummyHash;
};

} // namespace talvo::demo
