/*
 * Serves the warehouse team endpoints: listing members, creating a pharmacist account, issuing a
 * temporary password and suspending or reactivating a member. Each handler acts only inside the
 * caller's own warehouse, call.auth.warehouseId. list and create first check the organization
 * named in the request through checkOrganization. The per-member routes reach a member only
 * through memberUser, which matches the path id against that warehouse. Writes run inside a
 * Transaction, and each successful response re-reads the member through memberJson after the
 * commit.
 */
#include "TeamApi.h"

#include "BodyValidator.h"
#include "Credentials.h"
#include "Database.h"
#include "DemoClock.h"
#include "Router.h"
#include "RowJson.h"
#include "Transaction.h"

#include <regex>

namespace talvo::demo {

namespace {

bool isPhone(const std::string& phone)
{
    // Optional leading plus, then 8 to 15 digits and nothing else: +12345678 passes, 0770-111
    // fails.
    static const std::regex pattern(R"(^\+?[0-9]{8,15}$)");
    return std::regex_match(phone, pattern);
}

bool isEmail(const std::string& email)
{
    static const std::regex pattern(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)");
    return std::regex_match(email, pattern);
}

// Both password forms of this page share one rule set.
void checkNewPassword(BodyValidator& validator, const std::optional<std::string>& password,
                      const std::optional<std::string>& confirmation)
{
    // An absent password adds nothing here; these rules apply only to a supplied value.
    if (!password)
        return;
    // Counts characters, not bytes, so an eight-letter Arabic password passes. The confirmation is
    // compared only once the length is met, so at most one password error is reported.
    if (BodyValidator::characterCount(*password) < 8)
        validator.fail("password", "يجب أن تتكون كلمة المرور من 8 أحرف على الأقل.");
    else if (!confirmation || *confirmation != *password)
        validator.fail("password", "تأكيد كلمة المرور غير مطابق.");
}

} // namespace

TeamApi::TeamApi(Database& db) : m_db(db) {}

void TeamApi::registerRoutes(Router& router)
{
    // Viewing needs team.view and the other three routes need team.manage. The lambdas capture
    // this, so the TeamApi must outlive the router.
    router.add("GET", "/team", Access::Warehouse, "team.view", [this](const RouteCall& call) { return list(call); });
    router.add("POST", "/team", Access::Warehouse, "team.manage",
               [this](const RouteCall& call) { return create(call); });
    router.add("POST", "/team/warehouse/{id}/reset-password", Access::Warehouse, "team.manage",
               [this](const RouteCall& call) { return resetPassword(call); });
    router.add("PATCH", "/team/warehouse/{id}/status", Access::Warehouse, "team.manage",
               [this](const RouteCall& call) { return setStatus(call); });
}

std::optional<ApiResponse> TeamApi::checkOrganization(const RouteCall& call, const std::string& type,
                                                      const std::optional<std::int64_t>& id)
{
    // Only the warehouse type is served; any other type is a field error before the id is even
    // looked at.
    if (type != "warehouse")
        return ApiResponse::fieldError("organization_type", "نوع المنشأة غير مدعوم.");
    // A missing id, or any id other than the caller's own warehouse, is refused with 403.
    if (!id || *id != call.auth.warehouseId)
        return ApiResponse::error(403, "لا تملك صلاحية إدارة موظفي هذه المنشأة.");
    return std::nullopt;
}

Json TeamApi::memberJson(std::int64_t membershipId)
{
    // The column order fixes the indices read below; email and job_title may be NULL.
    Statement row = m_db.prepare(R"(SELECT m.id, u.id, u.name, u.phone, u.email, m.status, m.job_title, m.role,
        u.must_change_password, m.created_at FROM memberships m JOIN users u ON u.id = m.user_id WHERE m.id = ?)");
    row.bindAll(membershipId);
    // An unknown membership id yields an empty JSON object instead of an error.
    if (!row.step())
        return Json::object();
    Json m = Json::object();
    m["membership_id"] = row.integer(0);
    m["user_id"] = row.integer(1);
    m["name"] = row.text(2);
    m["phone"] = row.text(3);
    m["email"] = RowJson::optionalText(row, 4);
    m["status"] = row.text(5);
    m["job_title"] = RowJson::optionalText(row, 6);
    m["role"] = row.text(7);
    m["must_change_password"] = row.integer(8) != 0;
    m["created_at"] = row.text(9);
    return m;
}

ApiResponse TeamApi::list(const RouteCall& call)
{
    const std::string type = call.request.queryValue("organization_type");
    // The query text is wrapped as a JSON string for BodyValidator::asInteger; when that gives no
    // value, checkOrganization answers 403.
    const auto id = BodyValidator::asInteger(Json(call.request.queryValue("organization_id")));
    if (auto refused = checkOrganization(call, type, id))
        return *refused;
    // Filtering on the caller's warehouse matches the requested id, which checkOrganization has
    // just required.
    Statement rows = m_db.prepare("SELECT id FROM memberships WHERE organization_id = ? ORDER BY id");
    rows.bindAll(call.auth.warehouseId);
    std::vector<std::int64_t> ids;
    // All ids are collected first; memberJson then runs one further query per member, in
    // membership id order.
    while (rows.step())
        ids.push_back(rows.integer(0));
    Json members = Json::array();
    for (const std::int64_t membershipId : ids)
        members.push_back(memberJson(membershipId));
    Json body = Json::object();
    Json organization = Json::object();
    organization["type"] = "warehouse";
    organization["id"] = call.auth.warehouseId;
    body["organization"] = organization;
    body["members"] = members;
    return ApiResponse::ok(body);
}

ApiResponse TeamApi::create(const RouteCall& call)
{
    // Organization fields are validated and authorized first, so a foreign warehouse is refused
    // before any other field error is reported.
    BodyValidator validator(call.body);
    const auto type = validator.text("organization_type", "نوع المنشأة", 32);
    const auto orgId = validator.integer("organization_id", "رقم المنشأة", 1, INT64_MAX);
    if (!validator.ok())
        return validator.failure();
    if (auto refused = checkOrganization(call, *type, orgId))
        return *refused;

    const auto name = validator.text("name", "اسم الموظف", 120);
    const auto phone = validator.text("phone", "رقم الهاتف", 32);
    const auto email = validator.text("email", "البريد الإلكتروني", 160, false);
    const auto jobTitle = validator.text("job_title", "المسمى الوظيفي", 120, false);
    const auto password = validator.text("password", "كلمة المرور", 256);
    const auto confirmation = validator.text("password_confirmation", "تأكيد كلمة المرور", 256, false);
    const std::string phoneText = phone ? BodyValidator::trimmed(*phone) : std::string();
    // Format is checked before uniqueness. The count covers all users, so a phone already used in
    // any organization is refused.
    if (phone && !isPhone(phoneText))
        validator.fail("phone", "رقم الهاتف غير صالح.");
    else if (phone && m_db.scalar("SELECT COUNT(*) FROM users WHERE phone = ?", phoneText))
        validator.fail("phone", "رقم الهاتف مستخدم لحساب آخر.");
    const std::string emailText = email ? BodyValidator::trimmed(*email) : std::string();
    // Email is optional; blank text skips the format check and is stored as NULL.
    if (!emailText.empty() && !isEmail(emailText))
        validator.fail("email", "البريد الإلكتروني غير صالح.");
    checkNewPassword(validator, password, confirmation);
    if (!validator.ok())
        return validator.failure();

    // Both inserts run inside one Transaction and are made permanent together at commit().
    Transaction transaction(m_db);
    const std::string now = DemoClock::nowIso();
    m_db.prepare(R"(INSERT INTO users (name, phone, email, password_hash, status, must_change_password, created_at)
                    VALUES (?, ?, ?, ?, 'active', 1, ?))")
        .bindAll(BodyValidator::trimmed(*name), phoneText, emailText.empty() ? std::nullopt : std::optional(emailText),
                 Credentials::hashPassword(*password), now)
        .run();
    // Read right after the users insert, before the memberships insert replaces the last insert
    // id.
    const std::int64_t userId = m_db.lastInsertId();
    const std::string title = jobTitle ? BodyValidator::trimmed(*jobTitle) : std::string();
    // New members always get the warehouse_pharmacist role, and the user row above marks the
    // temporary password as one to change.
    m_db.prepare(R"(INSERT INTO memberships (user_id, organization_id, role, job_title, status, created_at)
                    VALUES (?, ?, 'warehouse_pharmacist', ?, 'active', ?))")
        .bindAll(userId, call.auth.warehouseId, title.empty() ? std::nullopt : std::optional(title), now)
        .run();
    const std::int64_t membershipId = m_db.lastInsertId();
    transaction.commit();

    Json body = Json::object();
    body["message"] = "تم إنشاء حساب الموظف بكلمة مرور مؤقتة.";
    body["member"] = memberJson(membershipId);
    // Answers 201 with the member freshly read after commit.
    return ApiResponse::ok(body, 201);
}

std::optional<std::int64_t> TeamApi::memberUser(const RouteCall& call)
{
    // Scoping by organization makes a membership of another warehouse look missing, so handlers
    // answer 404 rather than 403. call.ids[0] is the {id} path parameter.
    Statement row = m_db.prepare("SELECT user_id FROM memberships WHERE id = ? AND organization_id = ?");
    row.bindAll(call.ids[0], call.auth.warehouseId);
    if (!row.step())
        return std::nullopt;
    return row.integer(0);
}

ApiResponse TeamApi::resetPassword(const RouteCall& call)
{
    const auto userId = memberUser(call);
    if (!userId)
        return ApiResponse::notFound("الموظف غير موجود في هذا المذخر.");
    // The caller cannot issue a temporary password for their own account through this route.
    if (*userId == call.auth.userId)
        return ApiResponse::error(422, "لا يمكنك إصدار كلمة مرور مؤقتة لحسابك؛ غيّرها من صفحة أمان الحساب.");
    BodyValidator validator(call.body);
    const auto password = validator.text("password", "كلمة المرور", 256);
    const auto confirmation = validator.text("password_confirmation", "تأكيد كلمة المرور", 256, false);
    checkNewPassword(validator, password, confirmation);
    if (!validator.ok())
        return validator.failure();

    Transaction transaction(m_db);
    // Setting must_change_password makes the member replace the temporary password.
    m_db.prepare("UPDATE users SET password_hash = ?, must_change_password = 1 WHERE id = ?")
        .bindAll(Credentials::hashPassword(*password), *userId)
        .run();
    // A temporary password ends every session that knew the old one.
    m_db.prepare("DELETE FROM access_tokens WHERE user_id = ?").bindAll(*userId).run();
    transaction.commit();

    Json body = Json::object();
    body["message"] = "تم إصدار كلمة مرور مؤقتة وإلغاء الجلسات السابقة.";
    // Reloaded after commit, so the response already shows must_change_password set.
    body["member"] = memberJson(call.ids[0]);
    return ApiResponse::ok(body);
}

ApiResponse TeamApi::setStatus(const RouteCall& call)
{
    const auto userId = memberUser(call);
    if (!userId)
        return ApiResponse::notFound("الموظف غير موجود في هذا المذخر.");
    BodyValidator validator(call.body);
    const auto status = validator.text("status", "الحالة", 16);
    // Any value other than active or suspended is a field error.
    if (status && *status != "active" && *status != "suspended")
        validator.fail("status", "الحالة يجب أن تكون نشطاً أو موقوفاً.");
    if (!validator.ok())
        return validator.failure();
    // Suspending oneself is refused, while setting one's own membership to active is allowed.
    if (*userId == call.auth.userId && *status == "suspended")
        return ApiResponse::error(422, "لا يمكنك إيقاف حسابك بنفسك.");

    Transaction transaction(m_db);
    m_db.prepare("UPDATE memberships SET status = ? WHERE id = ?").bindAll(*status, call.ids[0]).run();
    // Suspension deletes every access token of that user; reactivation leaves tokens untouched.
    if (*status == "suspended")
        m_db.prepare("DELETE FROM access_tokens WHERE user_id = ?").bindAll(*userId).run();
    transaction.commit();

    Json body = Json::object();
    body["message"] = "تم تحديث حالة الموظف.";
    body["member"] = memberJson(call.ids[0]);
    return ApiResponse::ok(body);
}

} // namespace talvo::demo
