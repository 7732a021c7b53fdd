#pragma once

#include "ApiTypes.h"
#include "AuthContext.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace talvo::demo {

class Database;

// What a route handler receives: the request, its caller, its decoded body ({} when it had none) and the
// integer path parameters in the order of the pattern's "{id}" segments.
struct RouteCall
{
    const ApiRequest& request;
    const AuthContext& auth;
    const Json& body;
    std::vector<std::int64_t> ids;
};

// Who may reach a route.
enum class Access {
    Public,    // no token needed
    Signed,    // any valid token, also while a temporary password must still be changed
    Warehouse, // a valid token of a member of an approved warehouse whose password is not temporary
};

// Resolves the caller from the bearer token, checks access, decodes the body and runs the matching route.
// Every route runs under the database mutex, so requests on different threads never interleave their changes.
class Router
{
public:
    using Handler = std::function<ApiResponse(const RouteCall&)>;

    explicit Router(Database& db);

    void add(const std::string& method, const std::string& pattern, Access access, const std::string& permission,
             Handler handler);
    ApiResponse dispatch(const ApiRequest& request);

    // The permissions each staff role carries; the service checks them, the client only shows them.
    static std::set<std::string> permissionsFor(const std::string& role);
    static std::optional<std::string> bearerToken(const std::string& authorization);
    // A request body as the handlers get it: a JSON object nested at most a few levels deep, or nothing.
    static std::optional<Json> parseBody(const std::string& text);

private:
    struct Route
    {
        std::string method;
        std::vector<std::string> segments;
        Access access;
        std::string permission;
        Handler handler;
    };

    static std::vector<std::string> split(const std::string& path);
    static bool match(const Route& route, const std::vector<std::string>& segments, std::vector<std::int64_t>& ids);
    std::optional<AuthContext> authenticate(const std::string& authorization);
    ApiResponse run(const Route& route, const ApiRequest& request, std::vector<std::int64_t> ids);

    Database& m_db;
    std::vector<Route> m_routes;
};

} // namespace talvo::demo
