/*
 * Turns an incoming request into one handler call. It matches the path and method against the
 * registered patterns, authenticates the bearer token, and checks the route's access level and
 * permission. It then decodes the JSON body. Every step of run, and the handler itself, happens
 * while the database mutex is held, and any exception escaping a handler becomes a logged 500.
 * Matching accepts only digit strings for "{id}" segments, and the body is checked for nesting
 * depth before it is parsed.
 */
#include "Router.h"

#include "Credentials.h"
#include "Database.h"
#include "DemoClock.h"

#include <iostream>

namespace talvo::demo {

namespace {

constexpr std::size_t kMaxJsonDepth = 32;

// Deep nesting is refused before parsing, so a small hostile body cannot exhaust the parser's memory or stack.
bool nestingWithin(const std::string& text, std::size_t limit)
{
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[') {
            if (++depth > limit)
                return false;
        } else if ((c == '}' || c == ']') && depth > 0)
            --depth;
    }
    return true;
}

bool isBodyMethod(const std::string& method)
{
    return method == "POST" || method == "PUT" || method == "PATCH";
}

} // namespace

Router::Router(Database& db) : m_db(db) {}

std::optional<Json> Router::parseBody(const std::string& text)
{
    if (!nestingWithin(text, kMaxJsonDepth))
        return std::nullopt;
    Json body = Json::parse(text, nullptr, false);
    if (body.is_discarded() || !body.is_object())
        return std::nullopt;
    return body;
}

// Any role not listed gets an empty set, so every route that names a permission answers 403 for
// it.
std::set<std::string> Router::permissionsFor(const std::string& role)
{
    if (role == "warehouse_manager")
        return {"dashboard.view", "orders.view", "orders.manage", "inventory.view", "inventory.manage", "returns.view",
                "returns.manage", "offers.view", "offers.manage", "finance.view",   "team.view",        "team.manage"};
    if (role == "warehouse_pharmacist")
        return {"dashboard.view",   "orders.view",  "orders.manage",  "inventory.view",
                "inventory.manage", "returns.view", "returns.manage", "offers.view"};
    if (role == "warehouse_storekeeper")
        return {"dashboard.view", "orders.view", "orders.manage", "inventory.view", "inventory.manage", "returns.view"};
    if (role == "warehouse_accountant")
        return {"dashboard.view", "orders.view", "inventory.view", "returns.view", "offers.view", "finance.view"};
    return {};
}

std::optional<std::string> Router::bearerToken(const std::string& authorization)
{
    static const std::string kPrefix = "Bearer ";
    // The "Bearer " prefix must match exactly, including case, and an empty token is refused.
    // Tokens longer than 256 characters are refused before any hashing or lookup.
    if (authorization.size() <= kPrefix.size() || authorization.compare(0, kPrefix.size(), kPrefix) != 0)
        return std::nullopt;
    std::string token = authorization.substr(kPrefix.size());
    if (token.size() > 256)
        return std::nullopt;
    return token;
}

void Router::add(const std::string& method, const std::string& pattern, Access access, const std::string& permission,
                 Handler handler)
{
    m_routes.push_back({method, split(pattern), access, permission, std::move(handler)});
}

// Empty segments are dropped, so "/warehouse//returns/" and "warehouse/returns" both split into
// ["warehouse", "returns"].
std::vector<std::string> Router::split(const std::string& path)
{
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > start)
            segments.push_back(path.substr(start, end - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return segments;
}

bool Router::match(const Route& route, const std::vector<std::string>& segments, std::vector<std::int64_t>& ids)
{
    if (route.segments.size() != segments.size())
        return false;
    // ids is reused across route attempts, so it is cleared before each match collects values.
    ids.clear();
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (route.segments[i] == "{id}") {
            const std::string& s = segments[i];
            // At most 15 digits keeps the value below 10^15, so stoll can never overflow or throw
            // here.
            if (s.empty() || s.size() > 15)
                return false;
            for (const char c : s)
                if (c < '0' || c > '9')
                    return false;
            ids.push_back(std::stoll(s));
        } else if (route.segments[i] != segments[i]) {
            return false;
        }
    }
    return true;
}

// The token is looked up by its digest and only for active users. When the user has no active
// membership in an approved warehouse, the warehouse fields and permissions keep AuthContext's
// defaults. last_used_at is written on every successful authentication, even for routes that
// change nothing.
std::optional<AuthContext> Router::authenticate(const std::string& authorization)
{
    const auto token = bearerToken(authorization);
    if (!token)
        return std::nullopt;
    Statement find = m_db.prepare(R"(SELECT t.id, u.id, u.name, u.must_change_password FROM access_tokens t
                                     JOIN users u ON u.id = t.user_id WHERE t.digest = ? AND u.status = 'active')");
    find.bindAll(Credentials::tokenDigest(*token));
    if (!find.step())
        return std::nullopt;
    AuthContext auth;
    auth.tokenId = find.integer(0);
    auth.userId = find.integer(1);
    auth.userName = find.text(2);
    auth.mustChangePassword = find.integer(3) != 0;

    // When a user has several qualifying memberships, the one with the lowest id decides the
    // warehouse and role.
    Statement membership = m_db.prepare(R"(SELECT m.id, m.organization_id, m.role FROM memberships m
        JOIN organizations o ON o.id = m.organization_id
        WHERE m.user_id = ? AND m.status = 'active' AND o.type = 'warehouse' AND o.status = 'approved'
        ORDER BY m.id LIMIT 1)");
    membership.bindAll(auth.userId);
    if (membership.step()) {
        auth.membershipId = membership.integer(0);
        auth.warehouseId = membership.integer(1);
        auth.role = membership.text(2);
        auth.permissions = permissionsFor(auth.role);
    }
    m_db.prepare("UPDATE access_tokens SET last_used_at = ? WHERE id = ?")
        .bindAll(DemoClock::nowIso(), auth.tokenId)
        .run();
    return auth;
}

ApiResponse Router::dispatch(const ApiRequest& request)
{
    const std::vector<std::string> segments = split(request.path);
    bool pathKnown = false;
    std::vector<std::int64_t> ids;
    // The first route matching both path and method wins, so registration order decides between
    // overlapping patterns. A path matched only under other methods answers 405 instead of 404.
    for (const Route& route : m_routes) {
        if (!match(route, segments, ids))
            continue;
        pathKnown = true;
        if (route.method == request.method)
            return run(route, request, ids);
    }
    if (pathKnown)
        return ApiResponse::error(405, "هذه العملية غير مدعومة على هذا المسار.");
    return ApiResponse::error(404, "المسار المطلوب غير موجود.");
}

ApiResponse Router::run(const Route& route, const ApiRequest& request, std::vector<std::int64_t> ids)
{
    // The lock covers authentication, body parsing and the handler, so one request's reads and
    // writes never interleave with another's.
    std::lock_guard lock(m_db.mutex());
    try {
        AuthContext auth;
        // Authentication and access checks run before the body is parsed. An unauthenticated
        // caller therefore gets 401 even when its body is malformed.
        if (route.access != Access::Public) {
            auto resolved = authenticate(request.authorization);
            if (!resolved)
                return ApiResponse::error(401, "انتهت جلسة الدخول أو أنها غير صالحة. سجّل الدخول من جديد.");
            auth = std::move(*resolved);
            if (route.access == Access::Warehouse) {
                if (auth.mustChangePassword)
                    return ApiResponse::error(403, "يجب تغيير كلمة المرور المؤقتة قبل متابعة العمل.");
                if (auth.warehouseId == 0)
                    return ApiResponse::error(403, "لا يرتبط حسابك بمذخر معتمد بعد.");
            }
            if (!route.permission.empty() && !auth.can(route.permission))
                return ApiResponse::error(403, "لا تملك صلاحية تنفيذ هذا الإجراء.");
        }

        Json body = Json::object();
        // Only POST, PUT and PATCH bodies are decoded, and any other method's body is ignored.
        // Handlers always receive an object, which is empty when there was nothing to decode.
        if (isBodyMethod(request.method) && !request.body.empty()) {
            std::optional<Json> parsed = parseBody(request.body);
            if (!parsed)
                return ApiResponse::fieldError("body", "صيغة بيانات الطلب غير صالحة.");
            body = std::move(*parsed);
        }
        return route.handler(RouteCall{request, auth, body, std::move(ids)});
    } catch (const std::exception& e) {
        std::cerr << "talvo_demo_service: " << request.method << ' ' << request.path << " failed: " << e.what() << '\n';
        return ApiResponse::error(500, "حدث خطأ غير متوقع في الخادم.");
    }
}

} // namespace talvo::demo
