/*
 * Serves the endpoints that are not about orders or stock: a fixed health reply, an app update
 * check against the injected VersionPolicy, the signed-in user's notifications and push device
 * registration, and reading and verifying the location of the user's warehouse. Notification and
 * device routes act only on call.auth.userId. The location routes first find the user's warehouse
 * through userWarehouse and answer 403 when there is none. Version strings are compared
 * numerically, part by part, through versionParts and compareVersions.
 */
#include "PlatformApi.h"

#include "BodyValidator.h"
#include "Database.h"
#include "DemoClock.h"
#include "Pagination.h"
#include "Router.h"
#include "RowJson.h"

#include <sstream>

namespace talvo::demo {

namespace {

// Splits a version on dots and keeps each part's leading digits, so "1.2b.x" gives 1, 2, 0 and an
// empty string gives no parts. Accumulation stops once a part exceeds 1000000, keeping the value
// reached at that point.
std::vector<long> versionParts(const std::string& version)
{
    std::vector<long> parts;
    std::stringstream stream(version);
    std::string part;
    while (std::getline(stream, part, '.')) {
        long value = 0;
        for (const char c : part) {
            if (c < '0' || c > '9')
                break;
            value = value * 10 + (c - '0');
            if (value > 1000000)
                break;
        }
        parts.push_back(value);
    }
    return parts;
}

} // namespace

PlatformApi::PlatformApi(Database& db, VersionPolicy policy) : m_db(db), m_policy(std::move(policy)) {}

// Public routes need no sign-in. Signed routes need a signed-in user but no permission string.
void PlatformApi::registerRoutes(Router& router)
{
    router.add("GET", "/", Access::Public, "", [this](const RouteCall& call) { return root(call); });
    router.add("GET", "/mobile/app-version", Access::Public, "",
               [this](const RouteCall& call) { return appVersion(call); });
    router.add("GET", "/notifications", Access::Signed, "",
               [this](const RouteCall& call) { return notifications(call); });
    router.add("POST", "/notifications/{id}/read", Access::Signed, "",
               [this](const RouteCall& call) { return markRead(call); });
    router.add("POST", "/notifications/read-all", Access::Signed, "",
               [this](const RouteCall& call) { return markAllRead(call); });
    router.add("POST", "/notifications/devices", Access::Signed, "",
               [this](const RouteCall& call) { return registerDevice(call); });
    router.add("GET", "/organization/location", Access::Signed, "",
               [this](const RouteCall& call) { return location(call); });
    router.add("POST", "/organization/location", Access::Signed, "",
               [this](const RouteCall& call) { return submitLocation(call); });
}

// Pads the shorter list with zeros, so "1.2" equals "1.2.0". Parts are compared as numbers, so
// "1.10" is newer than "1.9". Returns -1, 0 or 1.
int PlatformApi::compareVersions(const std::string& a, const std::string& b)
{
    std::vector<long> left = versionParts(a);
    std::vector<long> right = versionParts(b);
    const std::size_t size = std::max(left.size(), right.size());
    left.resize(size, 0);
    right.resize(size, 0);
    for (std::size_t i = 0; i < size; ++i)
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    return 0;
}

ApiResponse PlatformApi::root(const RouteCall&)
{
    Json body = Json::object();
    body["service"] = "talvo-demo-service";
    body["status"] = "ok";
    return ApiResponse::ok(body);
}

ApiResponse PlatformApi::appVersion(const RouteCall& call)
{
    // app_key and current_version are required, and current_version may be at most 32 bytes.
    // platform is only echoed back. current_build is optional and counts only when it parses as an
    // integer.
    const std::string appKey = call.request.queryValue("app_key");
    const std::string platform = call.request.queryValue("platform");
    const std::string current = call.request.queryValue("current_version");
    const auto build = BodyValidator::asInteger(Json(call.request.queryValue("current_build")));
    if (appKey.empty())
        return ApiResponse::fieldError("app_key", "حقل مفتاح التطبيق مطلوب.");
    if (current.empty() || current.size() > 32)
        return ApiResponse::fieldError("current_version", "حقل رقم الإصدار الحالي مطلوب.");

    Json body = Json::object();
    // Only the "warehouse" app has a policy. Any other key, or a policy that is not configured,
    // gets a reply that never asks for an update.
    const bool configured = m_policy.configured && appKey == "warehouse";
    body["configured"] = configured;
    body["app_key"] = appKey;
    body["platform"] = platform;
    if (!configured) {
        body["update_available"] = false;
        body["force_update"] = false;
        body["minimum_version_ok"] = true;
        body["update_url"] = "";
        body["release_notes"] = "";
        body["latest_version"] = "";
        return ApiResponse::ok(body);
    }
    const int byVersion = compareVersions(current, m_policy.latestVersion);
    // The build number matters only when the versions are equal. Current 1.4 build 7 against
    // latest 1.4 build 9 is an update; the same version sent without current_build is not.
    const bool updateAvailable = byVersion < 0 || (byVersion == 0 && build && *build < m_policy.latestBuild);
    // minimum_version_ok depends on the version alone and is set independently of
    // update_available. force_update is true only when an update exists.
    const bool minimumOk = compareVersions(current, m_policy.minimumVersion) >= 0;
    body["update_available"] = updateAvailable;
    body["force_update"] = m_policy.forceUpdate && updateAvailable;
    body["minimum_version_ok"] = minimumOk;
    body["update_url"] = m_policy.updateUrl;
    body["release_notes"] = m_policy.releaseNotes;
    body["latest_version"] = m_policy.latestVersion;
    body["latest_build"] = m_policy.latestBuild;
    body["minimum_version"] = m_policy.minimumVersion;
    return ApiResponse::ok(body);
}

std::int64_t PlatformApi::unreadCount(std::int64_t userId)
{
    return m_db.scalar("SELECT COUNT(*) FROM notifications WHERE user_id = ? AND read_at IS NULL", userId);
}

ApiResponse PlatformApi::notifications(const RouteCall& call)
{
    // Notifications are paged newest first, with ties broken by id. The total counts read and
    // unread notifications alike.
    const Pagination page(call.request, 20);
    const std::int64_t total = m_db.scalar("SELECT COUNT(*) FROM notifications WHERE user_id = ?", call.auth.userId);
    Statement rows = m_db.prepare(R"(SELECT id, type, title, body, data, read_at, created_at FROM notifications
        WHERE user_id = ? ORDER BY created_at DESC, id DESC LIMIT ? OFFSET ?)");
    rows.bindAll(call.auth.userId, page.perPage(), page.offset());
    Json data = Json::array();
    while (rows.step()) {
        Json n = Json::object();
        n["id"] = rows.integer(0);
        n["type"] = rows.text(1);
        n["title"] = RowJson::optionalText(rows, 2);
        n["body"] = RowJson::optionalText(rows, 3);
        // The data column is parsed without exceptions. Both NULL and text that is not valid JSON
        // yield an empty object.
        Json payload = rows.isNull(4) ? Json::object() : Json::parse(rows.text(4), nullptr, false);
        n["data"] = payload.is_discarded() ? Json::object() : payload;
        n["read_at"] = RowJson::optionalText(rows, 5);
        n["created_at"] = rows.text(6);
        data.push_back(n);
    }
    Json body = Json::object();
    body["notifications"] = page.wrap(std::move(data), total);
    body["unread_count"] = unreadCount(call.auth.userId);
    return ApiResponse::ok(body);
}

ApiResponse PlatformApi::markRead(const RouteCall& call)
{
    // Ownership is checked first, so another user's notification id answers not found. The update
    // then touches only an unread row, so a repeated call keeps the first read time and still
    // succeeds.
    if (!m_db.scalar("SELECT COUNT(*) FROM notifications WHERE id = ? AND user_id = ?", call.ids[0], call.auth.userId))
        return ApiResponse::notFound("الإشعار غير موجود.");
    m_db.prepare("UPDATE notifications SET read_at = ? WHERE id = ? AND read_at IS NULL")
        .bindAll(DemoClock::nowIso(), call.ids[0])
        .run();
    Json body = Json::object();
    body["message"] = "تم تعليم الإشعار كمقروء.";
    body["unread_count"] = unreadCount(call.auth.userId);
    return ApiResponse::ok(body);
}

ApiResponse PlatformApi::markAllRead(const RouteCall& call)
{
    m_db.prepare("UPDATE notifications SET read_at = ? WHERE user_id = ? AND read_at IS NULL")
        .bindAll(DemoClock::nowIso(), call.auth.userId)
        .run();
    Json body = Json::object();
    body["message"] = "تم تعليم كل الإشعارات كمقروءة.";
    // changes() reports how many rows this update marked. unread_count is 0 by construction and is
    // not queried.
    body["updated"] = m_db.changes();
    body["unread_count"] = 0;
    return ApiResponse::ok(body);
}

ApiResponse PlatformApi::registerDevice(const RouteCall& call)
{
    BodyValidator validator(call.body);
    const auto token = validator.text("token", "رمز الجهاز", 4096);
    const auto platform = validator.text("platform", "المنصة", 16);
    const auto appKey = validator.text("app_key", "مفتاح التطبيق", 32);
    // Each check adds a failure to the validator, and the reply comes after all of them. The token
    // needs at least 30 characters by BodyValidator::characterCount, the platform must be one of
    // four names, and the app key must be "warehouse".
    if (token && BodyValidator::characterCount(*token) < 30)
        validator.fail("token", "رمز الجهاز قصير وغير صالح.");
    if (platform && *platform != "android" && *platform != "ios" && *platform != "web" && *platform != "windows")
        validator.fail("platform", "المنصة غير مدعومة.");
    if (appKey && *appKey != "warehouse")
        validator.fail("app_key", "مفتاح التطبيق غير معروف.");
    if (!validator.ok())
        return validator.failure();

    const std::string now = DemoClock::nowIso();
    // A device token moves to whoever registered it last: one installation, one signed-in user.
    m_db.prepare(R"(INSERT INTO push_devices (user_id, token, platform, app_key, created_at, updated_at)
                    VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (token) DO UPDATE SET user_id = excluded.user_id,
                    platform = excluded.platform, app_key = excluded.app_key, updated_at = excluded.updated_at)")
        .bindAll(call.auth.userId, *token, *platform, *appKey, now, now)
        .run();
    Json device = Json::object();
    // The id is read back by token because the row may be newly inserted or an existing row
    // updated by the conflict clause.
    device["id"] = m_db.scalar("SELECT id FROM push_devices WHERE token = ?", *token);
    device["platform"] = *platform;
    device["app_key"] = *appKey;
    device["updated_at"] = now;
    Json body = Json::object();
    body["message"] = "تم تسجيل الجهاز لاستقبال الإشعارات.";
    body["device"] = device;
    return ApiResponse::ok(body);
}

// Callers treat 0 as "no warehouse" and answer 403. If the user actively belongs to several
// warehouses, approved ones come first, then the lowest membership id.
std::int64_t PlatformApi::userWarehouse(std::int64_t userId)
{
    // The approved warehouse first; a warehouse still waiting for approval must be located too.
    return m_db.scalar(R"(SELECT o.id FROM memberships m JOIN organizations o ON o.id = m.organization_id
        WHERE m.user_id = ? AND m.status = 'active' AND o.type = 'warehouse'
        ORDER BY o.status = 'approved' DESC, m.id LIMIT 1)",
                       userId);
}

// When the organization row is missing, the reply carries an empty organization object.
// Coordinates and accuracy are null until they are set, and location_verified is turned into a
// boolean.
Json PlatformApi::locationJson(std::int64_t organizationId)
{
    Statement row = m_db.prepare(R"(SELECT id, type, name_ar, status, location_verified, location_verified_at,
        latitude, longitude, accuracy_meters FROM organizations WHERE id = ?)");
    row.bindAll(organizationId);
    Json org = Json::object();
    if (row.step()) {
        org["type"] = row.text(1);
        org["id"] = row.integer(0);
        org["name_ar"] = row.text(2);
        org["status"] = row.text(3);
        org["location_verified"] = row.integer(4) != 0;
        org["location_verified_at"] = RowJson::optionalText(row, 5);
        org["latitude"] = row.isNull(6) ? Json(nullptr) : Json(row.real(6));
        org["longitude"] = row.isNull(7) ? Json(nullptr) : Json(row.real(7));
        org["accuracy_meters"] = row.isNull(8) ? Json(nullptr) : Json(row.real(8));
    }
    Json body = Json::object();
    body["organization"] = org;
    return body;
}

ApiResponse PlatformApi::location(const RouteCall& call)
{
    // organization_type is optional; when it is given, only "warehouse" is accepted.
    const std::string type = call.request.queryValue("organization_type");
    if (!type.empty() && type != "warehouse")
        return ApiResponse::fieldError("organization_type", "نوع المنشأة غير مدعوم.");
    const std::int64_t organizationId = userWarehouse(call.auth.userId);
    if (!organizationId)
        return ApiResponse::error(403, "لا يرتبط حسابك بمذخر.");
    return ApiResponse::ok(locationJson(organizationId));
}

ApiResponse PlatformApi::submitLocation(const RouteCall& call)
{
    // The warehouse is looked up before the body is checked, so a user with no warehouse gets 403
    // whatever was sent.
    const std::int64_t organizationId = userWarehouse(call.auth.userId);
    if (!organizationId)
        return ApiResponse::error(403, "لا يرتبط حسابك بمذخر.");
    BodyValidator validator(call.body);
    const auto type = validator.text("organization_type", "نوع المنشأة", 32);
    const auto latitude = validator.number("latitude", "خط العرض", -90, 90);
    const auto longitude = validator.number("longitude", "خط الطول", -180, 180);
    const auto accuracy = validator.number("accuracy_meters", "دقة الموقع", 0, 100000);
    const auto precision = validator.text("location_accuracy_status", "نوع دقة الموقع", 32);
    const auto source = validator.text("source", "مصدر الموقع", 32);
    const auto capturedAt = validator.text("captured_at", "وقت القراءة", 64);
    const auto mocked = validator.boolean("is_mocked", "الموقع الوهمي");
    if (type && *type != "warehouse")
        validator.fail("organization_type", "نوع المنشأة غير مدعوم.");
    // The range check allows accuracy up to 100000 so that a coarse reading gets this specific
    // message. An accepted reading is above 0 and at most 100 metres.
    if (accuracy && (*accuracy <= 0 || *accuracy > 100))
        validator.fail("accuracy_meters", "يجب أن تكون دقة الموقع 100 متر أو أقل.");
    // The reading must also be "precise", come from "gps", carry an ISO date-time in captured_at,
    // and not be flagged as mocked. Any single failure stops the update.
    if (precision && *precision != "precise")
        validator.fail("location_accuracy_status", "الموقع التقريبي غير مقبول.");
    if (source && *source != "gps")
        validator.fail("source", "يجب أن يكون مصدر الموقع GPS فعلياً.");
    if (capturedAt && !DemoClock::isIsoDateTime(*capturedAt))
        validator.fail("captured_at", "وقت القراءة غير صالح.");
    if (mocked && *mocked)
        validator.fail("is_mocked", "تم اكتشاف موقع وهمي ولا يمكن قبوله.");
    if (!validator.ok())
        return validator.failure();

    // The verification time comes from the server's clock, not from captured_at. Each accepted
    // submission overwrites the coordinates and marks the location verified.
    m_db.prepare(R"(UPDATE organizations SET location_verified = 1, location_verified_at = ?, latitude = ?,
                    longitude = ?, accuracy_meters = ? WHERE id = ?)")
        .bindAll(DemoClock::nowIso(), *latitude, *longitude, *accuracy, organizationId)
        .run();
    Json body = locationJson(organizationId);
    body["message"] = "تم تثبيت موقع المنشأة.";
    return ApiResponse::ok(body);
}

} // namespace talvo::demo
